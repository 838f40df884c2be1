#include "text/regex_literal.h"

#include "base/ascii_text.h"
#include "text/text_case.h"

namespace bv {

namespace {

constexpr std::u16string_view kRegexMarks[] = {u"\\w", u"\\t", u"\\d", u"\\s", u"\\b",
                                               u"\\.", u"\\?", u"[^",  u".*",  u".+",
                                               u"+?",  u"*?",  u"?!",  u"(?<"};

}  // namespace

bool LooksLikeRegex(UStringView text) {
  for (UStringView mark : kRegexMarks)
    if (PosText(mark, text) > 0) return true;
  return false;
}

bool ParseRegexLiteral(UString& text, int& options) {
  UString s = text;
  if (LooksLikeRegex(s) && !s.starts_with(u"/")) s = u"/" + s + u"/is";
  if (!s.starts_with(u"/") || s.size() < 3) return false;
  // The closing slash: backwards from the second-to-last character over ASCII letters.
  size_t i = s.size() - 2;
  while (i > 0 && IsAsciiLetter(s[i]))
    --i;
  if (s[i] != u'/' || i < 2) return false;
  // The letters in bit order: i=1, m=2, s=4, x=8, u=16, a=32, g=64.
  constexpr UStringView kOptionLetters = u"imsxuag";
  int bits = 0;
  for (size_t k = s.size() - 1; k > 0 && s[k] != u'/'; --k) {
    size_t bit = kOptionLetters.find(AsciiLowerChar(s[k]));
    if (bit != UStringView::npos) bits |= 1 << bit;
  }
  text = s.substr(1, i - 1);
  options = bits;
  return true;
}

}  // namespace bv
