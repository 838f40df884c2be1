/*
 * Converts text at the edge of the connection. Addresses go out as percent-encoded UTF-8 and
 * header text goes out as one byte per unit. Received header bytes come back either as UTF-8 or as
 * one unit per byte.
 */
#include "http/wire_text.h"

#include "text/charset.h"

namespace bv {

std::string AddressOnWire(UStringView url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = TextToUtf8(url);
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string HeaderTextOnWire(UStringView text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') {
      out += ' ';
    } else {
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
  }
  return out;
}

UString HeaderTextFromWire(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return Utf8ToText(bytes);
  UString out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes)
    out += static_cast<char16_t>(c);
  return out;
}

}  // namespace bv
