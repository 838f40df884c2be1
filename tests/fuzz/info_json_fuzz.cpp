// fuzz-libs: bv_text
// Json2Info on arbitrary bytes (deep nesting, huge numbers, broken quotes, invalid UTF-8), then
// Info2Json of the result and a second read, which must give the same table back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/info_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bv::TInfo info;
  bv::Json2Info(bv::Utf8ToText(bytes), info);
  const bv::UString json = bv::Info2Json(info);
  bv::TInfo back;
  bv::Json2Info(json, back);
  // Keys with separators, quotes or blanks do not survive the bare key form; every other entry
  // must come back unchanged.
  info.ForEachItem([&](const bv::UString& key, const bv::UString& value) {
    if (key.find_first_of(u":,'\"\\{}") != bv::UString::npos || key.empty()) return;
    bool plain = true;
    for (char16_t c : key)
      plain = plain && c > u' ';
    if (plain && back.Items(key) != value) std::abort();
  });
  return 0;
}
