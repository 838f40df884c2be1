/*
 * Prepares addresses and form texts for the charset of the site they go to. EncodeURL chooses
 * between two percent-encoders: EncodeGbk for "GB2312"/"GBK", which works unit by unit through the
 * system code page, and ParamsEncode, which works from UTF-8. Both write their bytes through
 * AppendPercentBytes. FormToCharset rebuilds a form from the pieces SplitOn returns.
 */
#include "http/url_charset.h"

#include "text/codepage.h"
#include "text/text_case.h"
#include "text/url_domain.h"

namespace bv {

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Each byte becomes three units, high nibble first, so 0xC3 gives "%C3".
void AppendPercentBytes(UString& out, std::string_view bytes) {
  for (unsigned char b : bytes) {
    out += u'%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

bool IsChinese(char16_t c) {
  // Any unit above 176 is encoded, and everything at or below it stays as it is.
  return c > 176;
}

UString EncodeGbk(UStringView url) {
  UString work(url);
  size_t i = 0;
  while (i < work.size()) {
    const char16_t c = work[i];
    if (!IsChinese(c)) {
      ++i;
      continue;
    }
    UString encoded;
    AppendPercentBytes(encoded, TextToAnsi(UStringView(&c, 1)));
    // Every later copy of the same unit is replaced in this one pass, so the scan can skip the
    // whole inserted text and will not meet that unit again.
    work = ReplaceAllText(work, UStringView(&c, 1), encoded);
    i += encoded.size();
  }
  return work;
}

}  // namespace

// Empty runs are kept: "a&&b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<UString> SplitOn(UStringView text, char16_t separator) {
  std::vector<UString> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    pieces.emplace_back(
        text.substr(start, end == UStringView::npos ? UStringView::npos : end - start));
    if (end == UStringView::npos) return pieces;
    start = end + 1;
  }
}

UString ParamsEncode(UStringView url) {
  UString out;
  out.reserve(url.size());
  for (size_t i = 0; i < url.size(); ++i) {
    const char16_t c = url[i];
    // U+00E9 has the UTF-8 bytes C3 A9 and comes out as "%C3%A9". The space, 0x20, falls outside
    // the kept range and becomes "%20".
    if (c > 0x20 && c < 0x7F) {
      out += c;
      continue;
    }
    // A surrogate pair encodes as one character.
    const size_t n = (c >= 0xD800 && c < 0xDC00 && i + 1 < url.size()) ? 2 : 1;
    AppendPercentBytes(out, TextToUtf8(url.substr(i, n)));
    i += n - 1;
  }
  return out;
}

UString EncodeURL(UStringView url, UStringView charSet) {
  UString result(url);
  if (HasWideChars(url)) {
    const UString cs = UpperText(charSet);
    result = (cs == u"GB2312" || cs == u"GBK") ? EncodeGbk(url) : ParamsEncode(url);
  }
  if (result.find(u"&amp;") != UString::npos) result = ReplaceAllText(result, u"&amp;", u"&");
  return result;
}

UString FormToCharset(UStringView form, UStringView charset) {
  const bool utf8 = AsciiLower(charset) == u"utf-8";
  UString out;
  for (const UString& piece : SplitOn(form, u'&')) {
    const size_t eq = piece.find(u'=');
    if (eq == UString::npos) continue;
    UString value = piece.substr(eq + 1);
    if (utf8) value = AnsiToText(TextToAnsi(value));
    out += piece.substr(0, eq) + u"=" + value + u"&";
  }
  return out;
}

}  // namespace bv
