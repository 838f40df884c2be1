/*
 * Converts between UTF-8 bytes and UTF-16 text on top of DecodeUtf8Sequence, so validation and
 * decoding accept exactly the same bytes. Text to UTF-8 writes into a buffer sized for the worst
 * case and trims it once at the end.
 */
#include "base/utf8.h"

namespace bv {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    // A zero length marks an invalid sequence. Returning here also keeps the loop from spinning,
    // since it would never advance.
    const size_t length = DecodeUtf8Sequence(p + i, n - i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u16string Utf8ToText(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    // ASCII bytes are copied straight across without calling the decoder.
    if (p[i] < 0x80) {
      out.push_back(p[i++]);
      continue;
    }
    const Utf8Sequence s = DecodeUtf8Sequence(p + i, n - i);
    if (s.length == 0) {
      out.push_back(kReplacement);
      // Skipping a single byte gives one U+FFFD per bad byte. For C0 80, C0 fails as an overlong
      // form, then 80 fails as a stray continuation byte, so the result is two replacements.
      ++i;
      continue;
    }
    AppendUtf16(out, s.codePoint);
    i += s.length;
  }
  return out;
}

std::string TextToUtf8(std::u16string_view text) {
  // At most three bytes per code unit (a pair of two takes four), written in place: pages of
  // Chinese text would otherwise grow the string several times.
  const size_t n = text.size();
  std::string out(3 * n, '\0');
  char* w = out.data();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp < 0x80) {
      *w++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Joins a valid pair. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
      // second unit is consumed.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A lone surrogate becomes U+FFFD, which then takes the three-byte branch below.
      cp = kReplacement;
    }
    if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (cp >> 18));
      *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  // Trims the buffer to what was written; ASCII-only text keeps n bytes of the 3n reserved.
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

}  // namespace bv
