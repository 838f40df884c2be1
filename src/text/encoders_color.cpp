/*
 * Parses an HTML-style hex color into an integer with red in the lowest byte and blue in the
 * third.
 */
#include "text/encoders_color.h"

#include <optional>

namespace bv {

namespace {

bool IsBlank(char16_t c) {
  return c <= u' ';
}

std::optional<int> HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

std::optional<int> HexPair(UStringView text, size_t at) {
  const auto high = HexValue(text[at]);
  const auto low = HexValue(text[at + 1]);
  if (!high || !low) return std::nullopt;
  return *high * 16 + *low;
}

}  // namespace

std::int32_t ParseHtmlColor(UStringView text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  UString digits;
  // Three digits are each doubled: "f0a" reads as "ff00aa".
  if (text.size() == 3) {
    for (char16_t c : text)
      digits.append(2, c);
  } else {
    digits = text;
    // Short strings are padded with '0', so "#12" reads as red 0x12, green 0, blue 0. Only the
    // first six characters of a longer string are read.
    if (digits.size() < 7) digits.resize(7, u'0');
  }
  const auto red = HexPair(digits, 0);
  const auto green = HexPair(digits, 2);
  const auto blue = HexPair(digits, 4);
  if (!red || !green || !blue) return 0;
  // "#102030" gives 0x10 + 0x20 * 256 + 0x30 * 65536 = 3153936. Any non-hex character in the first
  // six gives 0, the same as black.
  return *red + *green * 256 + *blue * 65536;
}

}  // namespace bv
