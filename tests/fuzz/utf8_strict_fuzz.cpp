// fuzz-libs: bv_http
// The strict fast UTF-8 decoder of page bodies must agree with the text library's validator and
// decoder on every input.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/fast_utf8.h"
#include "text/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bv::UString text;
  const bool ok = bv::DecodeUtf8Strict(bytes, text);
  if (ok != bv::IsValidUtf8(bytes)) std::abort();
  if (ok && text != bv::Utf8ToText(bytes)) std::abort();
  return 0;
}
