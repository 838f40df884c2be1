// Character classes, case and trimming by ASCII rules only: what the program uses wherever
// positions in the result must stay those of the source, and wherever scripts, file names or
// protocols treat letters outside ASCII as ordinary characters. Works on narrow and wide text.
#pragma once

#include <string_view>

#include "base/ustring.h"

namespace bv {

template <typename Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= '0' && c <= '9';
}
template <typename Char>
constexpr bool IsAsciiHexDigit(Char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of a hexadecimal digit, or -1.
template <typename Char>
constexpr int HexDigitValue(Char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
template <typename Char>
constexpr bool IsAsciiLetterOrDigit(Char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c);
}
// Letters, digits and "_", the characters of "\w" in an ASCII expression.
template <typename Char>
constexpr bool IsAsciiWordChar(Char c) {
  return IsAsciiLetterOrDigit(c) || c == '_';
}

template <typename Char>
constexpr Char AsciiLowerChar(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}
template <typename Char>
constexpr Char AsciiUpperChar(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 32) : c;
}

// Only 'A'-'Z' change, so positions in the result equal positions in the input.
UString AsciiLower(UStringView text);

// True when the text begins with `prefix`, ignoring ASCII case.
bool StartsWithAsciiNoCase(UStringView text, UStringView prefix);

// Equal ignoring ASCII case.
bool EqualsAsciiNoCase(UStringView a, UStringView b);

// Without the characters up to and including the space (controls and blanks) at both ends.
UString TrimText(UStringView text);

// Without any of `chars` at both ends.
UStringView TrimAny(UStringView text, UStringView chars);

// Every "\" turned into "/", for paths and addresses written either way.
UString BackslashesToSlashes(UStringView text);

}  // namespace bv
