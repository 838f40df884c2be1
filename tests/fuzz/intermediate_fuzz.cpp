// fuzz-libs: bv_engine
// Damaged and hostile intermediate forms: loading gives a compile error, never a crash. The
// envelope of the current version is added when missing so that the fuzzer spends its time
// inside the payload; seeds of the first version carry their own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text =
      bv::script::Utf8ToU16(std::string(reinterpret_cast<const char*>(data), size));
  if (text.rfind(u"<?xml", 0) != 0) {
    text =
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bvscript version=\"2\">\r\n<unit "
        u"name=\"\">" +
        text;
  }
  bv::script::Interpreter interp;
  interp.SetUnitLoader([](const std::u16string&) { return std::u16string(); });
  interp.SetSource(text);
  interp.Compile();
  return 0;
}
