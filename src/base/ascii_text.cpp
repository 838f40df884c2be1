/*
 * Wide-text helpers built on the header's ASCII character functions; each works one code unit at a
 * time, so only the trims change the text's length.
 */
#include "base/ascii_text.h"

namespace bv {

UString AsciiLower(UStringView text) {
  UString out(text);
  for (char16_t& c : out)
    c = AsciiLowerChar(c);
  return out;
}

bool StartsWithAsciiNoCase(UStringView text, UStringView prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLowerChar(text[i]) != AsciiLowerChar(prefix[i])) return false;
  return true;
}

bool EqualsAsciiNoCase(UStringView a, UStringView b) {
  // The size check first makes the prefix test compare the whole of both texts.
  return a.size() == b.size() && StartsWithAsciiNoCase(a, b);
}

UString TrimText(UStringView text) {
  size_t start = 0;
  size_t end = text.size();
  // Every code unit up to u' ' counts as blank, controls included.
  while (start < end && text[start] <= u' ')
    ++start;
  while (end > start && text[end - 1] <= u' ')
    --end;
  return UString(text.substr(start, end - start));
}

UStringView TrimAny(UStringView text, UStringView chars) {
  const size_t start = text.find_first_not_of(chars);
  // Only chars gives an empty view; TrimAny(u"--a-b--", u"-") gives a view of "a-b" inside text.
  if (start == UStringView::npos) return {};
  return text.substr(start, text.find_last_not_of(chars) + 1 - start);
}

UString BackslashesToSlashes(UStringView text) {
  UString out(text);
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

}  // namespace bv
