/*
 * Picks a code page for a page from its head text and its response header, and turns bytes into
 * text; a byte-order mark takes precedence over any code page. SniffedHead normalises the head
 * once, so the plain substring rules of SniffEncoding can match declarations written with blanks,
 * quotes or line breaks.
 */
#include "text/charset.h"

#include <algorithm>

#include "text/text_case.h"

namespace bv {

namespace {

constexpr size_t kSniffLength = 500;

bool Contains(UStringView text, UStringView part) {
  return text.find(part) != UStringView::npos;
}

void ReplaceAll(UString& text, UStringView from, UStringView to) {
  // The next search starts after the inserted text, so a replacement that itself contains `from`
  // is not replaced again.
  for (size_t at = text.find(from); at != UString::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The page start as the sniffing rules read it: lower case, up to "</head>" (or 500 characters),
// without blanks and line breaks, with quoted charset values unquoted at their start.
UString SniffedHead(UStringView page) {
  UString p = AsciiLower(page);
  const size_t headEnd = p.find(u"</head>");
  // 7 is the length of "</head>", so the closing tag stays in the sniffed text.
  p.resize(headEnd != UString::npos ? headEnd + 7 : std::min(p.size(), kSniffLength));
  std::erase(p, u' ');
  ReplaceAll(p, u"charset=\"", u"charset=");
  ReplaceAll(p, u"charset='", u"charset=");
  std::erase_if(p, [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; });
  return p;
}

UString DecodeUtf16Be(std::string_view bytes) {
  UString out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]));
  return out;
}

}  // namespace

int SniffEncoding(UStringView page, UStringView headerCharset) {
  UString h = AsciiLower(headerCharset);
  // A header of "iso-8859-1" is rewritten to "gbk", so the header rules below pick GBK for it.
  if (Contains(h, u"iso-8859-1")) h = u"gbk";
  const UString p = SniffedHead(page);

  struct Rule {
    UStringView name;
    int codePage;
  };
  static constexpr Rule kPageRules[] = {{u"charset=gb", kCodePageGbk},
                                        {u"charset=utf-8", kCodePageUtf8},
                                        {u"charset=big5", kCodePageBig5},
                                        {u"charset=shift_jis", kCodePageShiftJis}};
  static constexpr Rule kHeaderRules[] = {{u"gb", kCodePageGbk},
                                          {u"utf-8", kCodePageUtf8},
                                          {u"big5", kCodePageBig5},
                                          {u"shift_jis", kCodePageShiftJis}};
  // The page's own declaration is checked before the header. "charset=gb" matches gb2312, gbk and
  // gb18030 alike.
  for (const Rule& rule : kPageRules)
    if (Contains(p, rule.name)) return rule.codePage;
  for (const Rule& rule : kHeaderRules)
    if (Contains(h, rule.name)) return rule.codePage;
  return kCodePageUtf8;
}

UString BytesToText(std::string_view bytes, int codePage) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToText(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return DecodeCodePage(bytes.substr(2), kCodePageUtf16Le);
  // UTF-16 BE is handled by DecodeUtf16Be, which reads whole pairs only, so an odd last byte is
  // dropped.
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16Be(bytes.substr(2));
  if (codePage == kNoCodePage) return IsValidUtf8(bytes) ? Utf8ToText(bytes) : AnsiToText(bytes);
  return DecodeCodePage(bytes, codePage);
}

std::string utf8encode(UStringView text) {
  return TextToUtf8(text);
}

UString utf8decode(std::string_view bytes) {
  return Utf8ToText(bytes);
}

UString utf8decode(UStringView text) {
  return Utf8ToText(TextToAnsi(text));
}

}  // namespace bv
