// The characters of the intermediate form's payload (version 2), shared by its writer and
// reader. Everything is one of three things:
// - a number: big-endian digits, any of 16 continuation digits '(' .. '7' (never '(' first)
//   followed by one final digit '?' .. '~' worth 0..63, so values below 64 take one character;
// - a tag: one character naming a node kind;
// - text characters, where the characters that may not stand in the text as they are (controls,
//   lone surrogates, U+FFFE/U+FFFF, '<' and '&') come as '&' and their number.
// Every value has exactly one spelling, so a form that loads is the form the writer writes.
#pragma once

#include <cstdint>

namespace bv::script::form {

inline constexpr char16_t kFirstFinalDigit = u'?';
inline constexpr char16_t kFirstMoreDigit = u'(';
inline constexpr unsigned kFinalBase = 64;
inline constexpr unsigned kMoreBase = 16;
inline constexpr char16_t kEscape = u'&';
inline constexpr char16_t kNone = u'_';  // in place of an optional node that is missing

inline bool IsFinalDigit(char16_t c) {
  return c >= kFirstFinalDigit && c < kFirstFinalDigit + kFinalBase;
}
inline bool IsMoreDigit(char16_t c) {
  return c >= kFirstMoreDigit && c < kFirstMoreDigit + kMoreBase;
}

inline bool NeedsEscape(char16_t c) {
  return c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE || c == u'<' || c == kEscape;
}

inline uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int64_t UnZigZag(uint64_t v) {
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Texts are numbered in the order they first occur in a unit. The number before a text: even,
// the text numbered half of it; odd, a new text of length (n - 1) / 2 whose characters follow.
inline uint64_t TextReference(uint64_t index) {
  return index << 1;
}
inline uint64_t NewTextLength(uint64_t length) {
  return (length << 1) | 1;
}

// A position relative to the one before it: even, the same line and half the number as the
// column's change (zigzag); odd, the line's change (zigzag, never 0) followed by the column.
inline uint64_t SameLineColumnChange(int64_t change) {
  return ZigZag(change) << 1;
}
inline uint64_t LineChange(int64_t change) {
  return (ZigZag(change) << 1) | 1;
}

}  // namespace bv::script::form
