// fuzz-libs: bv_text
// Links and page addresses of any shape through abspath (both modes) and ExpandPath.
// Input: one byte of flags, one byte placing the split, then UTF-8 text cut into page and link.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/url_resolve.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool fileMode = data[0] & 1;
  const bv::UString text =
      bv::Utf8ToText(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const size_t cut = text.size() * data[1] / 255;
  const bv::UString page = text.substr(0, cut);
  const bv::UString link = text.substr(cut);

  bv::abspath(page, link, fileMode);
  bv::abspath(bv::UString(), link, fileMode);

  // A path comes back absolute, or as the address or drive path it already was.
  const bv::UString expanded = bv::ExpandPath(link);
  Check(bv::IsLocalPath(expanded) || expanded.substr(0, 15).find(u':') != bv::UString::npos);
  return 0;
}
