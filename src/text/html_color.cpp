/*
 * Turns an HTML colour text into red + green*256 + blue*65536. It trims the text, drops one '#',
 * doubles each digit of a three-digit text and reads three hexadecimal pairs.
 */
#include "text/html_color.h"

#include <optional>

#include "base/ascii_text.h"

namespace bv {

namespace {

std::optional<int> HexPair(UStringView text, size_t at) {
  const int high = HexDigitValue(text[at]);
  const int low = HexDigitValue(text[at + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return high * 16 + low;
}

}  // namespace

std::int32_t ParseHtmlColor(UStringView written) {
  const UString trimmed = TrimText(written);
  UStringView text = trimmed;
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  UString digits;
  if (text.size() == 3) {
    for (char16_t c : text)
      digits.append(2, c);
  } else {
    digits = text;
    // Padding ensures the six digits read below exist, so "F" becomes "F000000" and gives red 240.
    if (digits.size() < 7) digits.resize(7, u'0');
  }
  const auto red = HexPair(digits, 0);
  const auto green = HexPair(digits, 2);
  const auto blue = HexPair(digits, 4);
  if (!red || !green || !blue) return 0;
  // For "#1A2B3C": 26 + 43*256 + 60*65536 = 3943194.
  return *red + *green * 256 + *blue * 65536;
}

}  // namespace bv
