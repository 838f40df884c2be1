// Decimal integers read from narrow or wide text: the one reader under every place that turns
// digits into a number. Callers add their own rules around it (a "+" they accept, blanks they
// skip, what a failure falls back to).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace bv {

namespace decimal_detail {

template <typename Char>
size_t ReadMagnitude(std::basic_string_view<Char> text, std::uint64_t limit, std::uint64_t& value) {
  std::uint64_t v = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (v > (limit - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  value = v;
  return i;
}

template <typename T, typename Char>
size_t ReadDigits(std::basic_string_view<Char> text, T& value) {
  static_assert(std::is_integral_v<T>);
  std::uint64_t v = 0;
  const size_t n = ReadMagnitude(text, std::numeric_limits<T>::max(), v);
  if (n > 0) value = static_cast<T>(v);
  return n;
}

template <typename T, typename Char>
bool ReadInteger(std::basic_string_view<Char> text, T& value) {
  static_assert(std::is_signed_v<T>);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + negative;
  std::uint64_t v = 0;
  const size_t n = ReadMagnitude(text, limit, v);
  if (n == 0 || n != text.size()) return false;
  value = negative ? static_cast<T>(0 - v) : static_cast<T>(v);
  return true;
}

}  // namespace decimal_detail

// The decimal digits at the start of the text as a value of T: how many characters were read;
// 0 (value untouched) when the text does not start with a digit or the number does not fit T.
template <typename T>
size_t ReadDigits(std::string_view text, T& value) {
  return decimal_detail::ReadDigits(text, value);
}
template <typename T>
size_t ReadDigits(std::u16string_view text, T& value) {
  return decimal_detail::ReadDigits(text, value);
}

// The whole text as a decimal integer with an optional "-" that fits T; false (value untouched)
// otherwise.
template <typename T>
bool ReadInteger(std::string_view text, T& value) {
  return decimal_detail::ReadInteger(text, value);
}
template <typename T>
bool ReadInteger(std::u16string_view text, T& value) {
  return decimal_detail::ReadInteger(text, value);
}

}  // namespace bv
