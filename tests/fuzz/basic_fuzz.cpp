// fuzz-libs: bv_engine
// Arbitrary text through the basic front end, the compiler and the intermediate form.
#include "grammar_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bv::script::fuzzing::FuzzGrammar(u"basic", data, size,
                                   {"while", "for", "do", "loop", "sub", "function", "imports"});
  return 0;
}
