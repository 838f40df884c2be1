// fuzz-libs: bv_library
// Ini files of any shape: reading, writing a key and reading it back.
// Input: one byte choosing the section and key among a few names, then the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/ini_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char16_t* const kNames[] = {u"a", u"Main", u"s p", u"\u4E2D", u""};
  const char16_t* section = kNames[data[0] % 5];
  const char16_t* key = kNames[(data[0] / 5) % 5];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  bv::library::IniFile ini = bv::library::IniFile::Parse(bytes);
  ini.Get(section, key);
  ini.Set(section, key, u"value");
  const std::string written = ini.Serialize();
  // A key just written reads back, unless its name cannot be told apart from the file's shape.
  const auto back = bv::library::IniFile::Parse(written).Get(section, key);
  if (*key != u'\0' && *section != u'\0') Check(back.has_value() && *back == u"value");
  return 0;
}
