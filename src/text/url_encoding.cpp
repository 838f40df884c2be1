/*
 * Percent-encodes and decodes address text byte by byte, in UTF-8 or in the ANSI code page. It
 * also implements the script-style escape/unescape, which works on UTF-16 code units instead of
 * bytes.
 */
#include "text/url_encoding.h"

#include <algorithm>
#include <string>

#include "base/ascii_text.h"
#include "text/codepage.h"

namespace bv {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendPercentByte(UString& out, unsigned byte) {
  out.push_back(u'%');
  out.push_back(kHexDigits[(byte >> 4) & 0xF]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// The text is turned into bytes first, so one character can become several escapes: in UTF-8, "é"
// gives "%C3%A9".
UString Encode(UStringView text, bool utf8, UStringView space) {
  const std::string bytes = utf8 ? TextToUtf8(text) : TextToAnsi(text);
  UString out;
  out.reserve(bytes.size() * 3);
  for (unsigned char byte : bytes) {
    if (byte == ' ')
      out += space;
    else if (IsAsciiLetterOrDigit(byte) || byte == '-' || byte == '.' || byte == '_')
      out.push_back(byte);
    else
      AppendPercentByte(out, byte);
  }
  return out;
}

// `count` characters from `at` read as hex; from the first invalid (or missing) one on, each
// digit counts as 0.
unsigned ReadHexLoosely(UStringView text, size_t at, size_t count) {
  unsigned value = 0;
  bool valid = true;
  // For "4G" with count 2, '4' gives 4, then 'G' is invalid and adds a 0 digit, giving 0x40.
  for (size_t i = 0; i < count; ++i) {
    const int digit = (valid && at + i < text.size()) ? HexDigitValue(text[at + i]) : -1;
    if (digit < 0) valid = false;
    value = value * 16 + (valid ? digit : 0);
  }
  return value;
}

}  // namespace

UString urlencode(UStringView url, bool utf8) {
  return Encode(url, utf8, u"%20");
}

UString UrlEncodeForm(UStringView text, bool utf8) {
  return Encode(text, utf8, u"+");
}

UString urldecode(UStringView url, bool utf8) {
  std::string bytes;
  bytes.reserve(url.size());
  size_t literalStart = 0;
  // Text between escapes goes through the same encoding the escapes were made in, so characters
  // already decoded survive the round trip.
  auto flushLiteral = [&](size_t end) {
    if (end > literalStart) {
      const UStringView literal = url.substr(literalStart, end - literalStart);
      bytes += utf8 ? TextToUtf8(literal) : TextToAnsi(literal);
    }
  };
  size_t i = 0;
  while (i < url.size()) {
    const char16_t c = url[i];
    if (c == u'%') {
      flushLiteral(i);
      // A missing or non-hex digit gives -1, and then no byte is written, but the "%" and up to
      // two units after it are still skipped: "a%zz" decodes to "a".
      const int high = i + 1 < url.size() ? HexDigitValue(url[i + 1]) : -1;
      const int low = i + 2 < url.size() ? HexDigitValue(url[i + 2]) : -1;
      if (high >= 0 && low >= 0) bytes.push_back(static_cast<char>(high * 16 + low));
      i = std::min(i + 3, url.size());
      literalStart = i;
    } else if (c == u'+' && utf8) {
      flushLiteral(i);
      // "+" is a space only in UTF-8 mode; in ANSI mode it stays literal.
      bytes.push_back(' ');
      literalStart = ++i;
    } else {
      ++i;
    }
  }
  flushLiteral(url.size());
  // All bytes are decoded together, so the separate "%XX" escapes of one multi-byte character join
  // again.
  return utf8 ? Utf8ToText(bytes) : AnsiToText(bytes);
}

UString escape(UStringView source) {
  UString out;
  out.reserve(source.size() * 3);
  for (char16_t c : source) {
    if (IsAsciiLetterOrDigit(c)) {
      out.push_back(c);
    } else if (c > 255) {
      out += u"%u";
      for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHexDigits[(c >> shift) & 0xF]);
    } else {
      AppendPercentByte(out, c);
    }
  }
  return out;
}

UString unescape(UStringView source) {
  UString out;
  out.reserve(source.size());
  size_t i = 0;
  while (i < source.size()) {
    const char16_t c = source[i];
    if (c != u'%' && c != u'\\') {
      out.push_back(c);
      ++i;
    } else if (i + 1 < source.size() && source[i + 1] == u'u') {
      out.push_back(static_cast<char16_t>(ReadHexLoosely(source, i + 2, 4)));
      i += 6;
    } else {
      // The index always moves past the whole escape, so a lone "%" at the end yields one unit of
      // value 0.
      out.push_back(static_cast<char16_t>(ReadHexLoosely(source, i + 1, 2)));
      i += 3;
    }
  }
  return out;
}

}  // namespace bv
