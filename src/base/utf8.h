// UTF-8 in both directions, with one decoder of a single sequence under every reader of UTF-8 in
// the program, so that all of them agree on what is valid. Invalid: a stray continuation byte, a
// lead byte without its continuation bytes, an overlong form (C0 80 for U+0000), a surrogate
// (ED A0 80) and anything above U+10FFFF. What to do with invalid bytes is each caller's choice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bv {

struct Utf8Sequence {
  char32_t codePoint = 0;
  size_t length = 0;  // 0: the bytes at that point are not a valid sequence
};

// The sequence at the start of `p` (with `left` bytes available, at least one).
inline Utf8Sequence DecodeUtf8Sequence(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  if (c < 0x80) return {c, 1};
  size_t extra;
  char32_t cp;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (left <= extra) return {};
  for (size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, extra + 1};
}

// One code point as one or two UTF-16 code units at `out`; returns the end of what it wrote.
inline char16_t* WriteUtf16(char16_t* out, char32_t cp) {
  if (cp < 0x10000) {
    *out++ = static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return out;
}

inline void AppendUtf16(std::u16string& out, char32_t cp) {
  char16_t units[2];
  out.append(units, WriteUtf16(units, cp));
}

// True when every byte belongs to a valid sequence.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 to UTF-16. Malformed sequences become U+FFFD, one per bad byte.
std::u16string Utf8ToText(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string TextToUtf8(std::u16string_view text);

}  // namespace bv
