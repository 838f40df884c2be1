/*
 * Converts each "||"-separated alternative on its own and joins the results with "||" again. For
 * each alternative it either keeps a regex, quotes text that has (*) holes, or derives a pattern
 * from a sample address.
 */
#include "novel/rule_patterns.h"

#include "base/ascii_text.h"
#include "text/regex_ops.h"
#include "text/split.h"
#include "text/text_case.h"
#include "text/url_pattern.h"

namespace bv {

namespace {

// "^/.+/\w*?$": already a literal with option letters.
bool IsWrittenAsLiteral(UStringView text) {
  if (text.size() < 3 || text.front() != u'/') return false;
  size_t end = text.size();
  while (end > 0 && IsAsciiWordChar(text[end - 1]))
    --end;
  // The closing slash must leave at least one character of body.
  return end >= 3 && text[end - 1] == u'/';
}

UString AlternativeToLiteral(const UString& alternative) {
  if (LooksLikeRegex(alternative)) {
    UString trimmed = TrimText(alternative);
    if (IsWrittenAsLiteral(trimmed)) return trimmed;
    return u"/" + trimmed + u"/is";
  }
  // (*) holes count only in text that is not already a regex; the rest is quoted so that its dots
  // match literally.
  if (PosText(u"(*)", alternative) > 0) {
    UString quoted = QuoteRegexMeta(alternative);
    quoted = ReplaceAllText(quoted, u"\\(\\*\\)", u"(.*?)");
    return u"/" + quoted + u"/is";
  }
  return u"/" + url2reg(alternative) + u"/is";
}

}  // namespace

UString SUrl2Reg(UStringView pats) {
  UString result;
  bool first = true;
  for (const UString& alternative : split(pats, u"||")) {
    if (!first) result += u"||";
    first = false;
    result += AlternativeToLiteral(alternative);
  }
  return result;
}

}  // namespace bv
