/*
 * Tries each "||"-separated alternative against the source in order and returns the first
 * non-empty result, or empty when none yields text. An alternative that starts with "(reg)" in any
 * case, or that ParseRegexLiteral accepts, goes through one regex engine shared by all
 * alternatives. Every other alternative goes to the wildcard matcher.
 */
#include "text/match_content.h"

#include <memory>

#include "text/pattern.h"
#include "text/regex_ops.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv {

namespace {

// The first named group of an expression ("(?<name>"), else group 1.
UString RegexAlternative(UStringView source, UStringView expression,
                         std::unique_ptr<TRegExp>& reg) {
  if (!reg) reg = CreateReg();
  // An expression with a named group yields that group's text; otherwise it yields group 1.
  UString name = match(expression, u"(?<(*)>", u"||");
  if (!name.empty()) return regmatch(source, expression, UStringView(name), reg.get());
  return regmatch(source, expression, 1, reg.get());
}

}  // namespace

UString matchcontent(UStringView source, UStringView patterns) {
  std::unique_ptr<TRegExp> reg;  // one engine for every alternative, made when first needed
  for (const UString& alternative : split(patterns, u"||")) {
    UString result;
    UString literal = alternative;
    int options = 0;
    // The prefix test ignores ASCII case, so "(REG)" works too; the expression is whatever follows
    // the five characters.
    if (alternative.size() >= 5 && AsciiLower(UStringView(alternative).substr(0, 5)) == u"(reg)") {
      result = RegexAlternative(source, UStringView(alternative).substr(5), reg);
    } else if (ParseRegexLiteral(literal, options)) {
      result = RegexAlternative(source, alternative, reg);
    } else {
      result = match(source, alternative, u"||", u"[*]", u"(*)", false);
    }
    if (!result.empty()) return result;
  }
  return UString();
}

}  // namespace bv
