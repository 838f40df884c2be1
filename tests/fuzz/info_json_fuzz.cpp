// fuzz-libs: bv_text
// Json2Info on arbitrary bytes (deep nesting, huge numbers, broken quotes, invalid UTF-8), then
// Info2Json of the result and a second read: when every key is written bare without ambiguity,
// the second read must give the same table back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/info_json.h"

namespace {

// Keys with separators, quotes, escapes or blanks do not survive the bare key form.
bool PlainKey(const bv::UString& key) {
  if (key.empty() || key.find_first_of(u":,'\"\\{}") != bv::UString::npos) return false;
  for (char16_t c : key)
    if (c <= u' ') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bv::TInfo info;
  bv::Json2Info(bv::Utf8ToText(bytes), info);
  const bv::UString json = bv::Info2Json(info);
  bool allPlain = true;
  info.ForEachItem(
      [&](const bv::UString& key, const bv::UString&) { allPlain = allPlain && PlainKey(key); });
  bv::TInfo back;
  bv::Json2Info(json, back);
  if (!allPlain) return 0;
  if (back.ItemCount() != info.ItemCount() || bv::Info2Json(back) != json) std::abort();
  info.ForEachItem([&](const bv::UString& key, const bv::UString& value) {
    if (back.Items(key) != value) std::abort();
  });
  return 0;
}
