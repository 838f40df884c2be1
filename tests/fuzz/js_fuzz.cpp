// fuzz-libs: bv_engine
// Arbitrary text through the js front end and the compiler; straight-line programs (no loops,
// no functions, so they always end) are also run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bv::script::Interpreter interp;
  interp.AddFunction(u"procedure echo(const msg:variant='';ouput:boolean=false);",
                     [](bv::script::HostCall& call) {
                       (void)bv::script::ToText(call.Arg(0));
                       return bv::script::Value();
                     });
  interp.SetSource(bv::script::Utf8ToU16(bytes));
  if (!interp.Compile()) return 0;
  for (const char* word : {"while", "for", "do", "function", "import"}) {
    if (bytes.find(word) != std::string::npos) return 0;
  }
  interp.Run();
  return 0;
}
