// fuzz-libs: bv_text
// Addresses through the URL pattern conversions, and pages and templates through MatchURL.
// Input: two bytes placing the cuts, then UTF-8 text cut into address/page, base and templates.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "text/regexp.h"
#include "text/url_match.h"
#include "text/url_pattern.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsAscii(bv::UStringView text) {
  for (char16_t c : text)
    if (c > 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bv::UString text =
      bv::Utf8ToText(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const size_t first = text.size() * data[0] / 255;
  const size_t second = first + (text.size() - first) * data[1] / 255;
  const bv::UString source = text.substr(0, first);
  const bv::UString base = text.substr(first, second - first);
  const bv::UString templates = text.substr(second);

  // The expression made from an address matches that address's end (its path). Words of the
  // pattern language written in the address itself would be read as pattern words, so only
  // ASCII addresses are checked.
  const bv::UString expression = bv::url2reg(source);
  bv::creg2reg(source);
  bv::reg2creg(source);
  bv::reg2creg(expression);
  if (IsAscii(source) && !expression.empty()) {
    bv::TRegExp reg;
    reg.SetRegEx(expression + u"$");
    reg.SetSubject(source);
    Check(reg.FindFirst());
  }

  std::optional<bv::RegexError> error;
  bv::MatchURL(source, base, templates, &error);
  return 0;
}
