// fuzz-libs: bv_engine
// Arbitrary text through the js front end and the compiler; straight-line programs (no loops,
// no functions, so they always end) are also run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"

namespace {

bv::script::Value Echo(bv::script::HostCall& call, bv::script::Interpreter&) {
  (void)bv::script::ToText(call.Arg(0));
  return bv::script::Value();
}

constexpr bv::script::FunctionRow<bv::script::Interpreter> kEcho[] = {
    {u"procedure echo(const msg:variant='';ouput:boolean=false);", Echo}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bv::script::Interpreter interp;
  interp.AddFunctions(kEcho, interp);
  interp.SetSource(bv::Utf8ToText(bytes));
  if (!interp.Compile()) return 0;
  // Arrow functions can recurse without any of the words.
  for (const char* word : {"while", "for", "do", "function", "import", "=>"}) {
    if (bytes.find(word) != std::string::npos) return 0;
  }
  interp.Run();
  return 0;
}
