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

UString TrimText(UStringView text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && text[start] <= u' ')
    ++start;
  while (end > start && text[end - 1] <= u' ')
    --end;
  return UString(text.substr(start, end - start));
}

UString BackslashesToSlashes(UStringView text) {
  UString out(text);
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

}  // namespace bv
