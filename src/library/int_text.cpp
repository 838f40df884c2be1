/*
 * Converts script text to a 32-bit integer, accepting decimal within the signed range and
 * hexadecimal over the full unsigned range.
 */
#include "library/int_text.h"

#include "base/ascii_text.h"

namespace bv::library {

std::optional<int32_t> ParseInt32(UStringView text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Text with nothing after the blanks, sign or prefix, such as "-" or "0x", is rejected.
  if (i >= text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = hex ? HexDigitValue(text[i]) : (IsAsciiDigit(text[i]) ? text[i] - u'0' : -1);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Hexadecimal covers the whole 32-bit pattern: "$FFFFFFFF" is -1.
    int64_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    // So "-$1" gives -1 and "-$FFFFFFFF" gives 1, because the pattern is read as signed before the
    // sign applies.
    return static_cast<int32_t>(negative ? -v : v);
  }
  int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  // "-2147483648" is accepted, while "2147483648" is rejected.
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace bv::library
