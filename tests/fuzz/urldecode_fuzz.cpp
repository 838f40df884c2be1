// fuzz-libs: bv_text
// Encoded addresses of any shape through urldecode and unescape, and text of any shape through
// the encode/decode round trips.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/url_encoding.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bv::UString text =
      bv::Utf8ToText(std::string_view(reinterpret_cast<const char*>(data), size));
  // In UTF-8 an escape shrinks three characters into at most one and literal text keeps its
  // length. (In GB18030 escaped bytes may join the bytes of the text after them into one
  // four-byte character, so no such bound holds there.)
  Check(bv::urldecode(text, true).size() <= text.size());
  bv::urldecode(text, false);
  for (bool utf8 : {false, true})
    Check(bv::urldecode(bv::urlencode(text, utf8), utf8) == text);
  Check(bv::unescape(text).size() <= text.size());
  Check(bv::unescape(bv::escape(text)) == text);
  return 0;
}
