// fuzz-libs: bv_engine
// Arbitrary text through the pascal front end, the compiler and the intermediate form.
#include "grammar_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bv::script::fuzzing::FuzzGrammar(u"pascal", data, size,
                                   {"while", "for", "repeat", "procedure", "function", "uses"});
  return 0;
}
