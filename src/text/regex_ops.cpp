/*
 * Host-level match and replace operations over TRegExp. Each pattern is read as a '/body/flags'
 * literal, as text that looks like an expression, or as plain text, and a caller's engine is
 * reused or a temporary one is made. Match calls go through RegMatchOne, which returns the pattern
 * body, a numbered group or a named group. Replacements either go to the engine with a converted
 * target or, in regreplaces, go to replacecontent for plain and wildcard rules.
 */
#include "text/regex_ops.h"

#include <unordered_map>

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "text/replace_content.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv {

namespace {

// "#13", "#10" and "#space" in a replacement target, in that order, ignoring case.
UString ConvertTargetCodes(UStringView target) {
  UString t = ReplaceAllText(target, u"#13", u"\r");
  t = ReplaceAllText(t, u"#10", u"\n");
  return ReplaceAllText(t, u"#space", u"");
}

// A text mode that reads as an integer (blanks around it and a "+" allowed), as that integer.
bool ReadModeNumber(UStringView text, int& value) {
  // Examples: "  +2 " trims to "+2", drops the sign and reads 2. An all-blank or empty mode
  // returns false, so it is looked up as a group name instead.
  const size_t start = text.find_first_not_of(u' ');
  if (start == UStringView::npos) return false;
  text = text.substr(start, text.find_last_not_of(u' ') + 1 - start);
  if (text.front() == u'+') text.remove_prefix(1);
  return ReadInteger(text, value);
}

// Chooses what a successful match returns: a named group when byName is set, otherwise group
// `number`, where -1 means the pattern body.
struct ModeSelector {
  bool byName = false;
  int number = -1;
  UStringView name;
};

// The first match of `pattern`; `matched` tells whether the expression matched at all.
UString RegMatchOne(UStringView source, UStringView pattern, const ModeSelector& mode, TRegExp* reg,
                    bool* matched) {
  if (matched) *matched = false;
  UString expression(pattern);
  int options = 0;
  // ParseRegexLiteral leaves `expression` untouched when it fails. "\d+" succeeds as "/\d+/is",
  // giving body "\d+" and options 5 (caseless, dot-all).
  if (!ParseRegexLiteral(expression, options)) {
    // Not a literal (such as "/book/\d+\.html", which starts with a slash but has no closing
    // one): evaluated caseless and multi-line when it looks like an expression, else never.
    if (expression.empty() || !LooksLikeRegex(expression)) return UString();
    options = kRegDefaultOptions;
  }
  std::unique_ptr<TRegExp> own;
  if (!reg) {
    own = CreateReg();
    reg = own.get();
  }
  try {
    reg->SetRegEx(expression);
    reg->SetOptions(options);
    reg->SetSubject(source);
    if (!reg->FindFirst()) return UString();
  } catch (const RegexError&) {
    return UString();
  }
  if (matched) *matched = true;
  if (mode.byName) return reg->SubMatchs(mode.name);
  // This is the body after the literal is stripped, not the matched text: "/a.*b/i" gives "a.*b".
  if (mode.number == -1) return expression;
  return reg->Group(mode.number);
}

// An empty mode becomes an empty name; GroupNumber gives -1 for it, so such a call always yields
// "".
ModeSelector TextMode(UStringView mode) {
  ModeSelector selector;
  int number = 0;
  if (ReadModeNumber(mode, number)) {
    selector.number = number;
  } else {
    selector.byName = true;
    selector.name = mode;
  }
  return selector;
}

UString RegMatchAlternatives(UStringView source, UStringView pattern, const ModeSelector& mode) {
  // One engine serves every alternative; the result stays "" unless some alternative matched.
  auto reg = CreateReg();
  UString result;
  for (const UString& alternative : split(pattern, u"||")) {
    // Empty alternatives are skipped, as in "a||||b".
    if (alternative.empty()) continue;
    bool matched = false;
    result = RegMatchOne(source, alternative, mode, reg.get(), &matched);
    if (matched) break;
  }
  return result;
}

UString ReplaceWith(TRegExp& reg, UStringView source, UStringView expression, int options,
                    UStringView target) {
  reg.SetRegEx(expression);
  reg.SetOptions(options);
  reg.SetSubject(source);
  reg.ReplaceAll(target);
  return reg.Subject();
}

}  // namespace

std::unique_ptr<TRegExp> CreateReg(UStringView regex, UStringView source) {
  auto reg = std::make_unique<TRegExp>();
  reg->SetOptions(kRegDefaultOptions);
  if (!regex.empty()) reg->SetRegEx(regex);
  if (!source.empty()) reg->SetSubject(source);
  return reg;
}

UString regmatch(UStringView source, UStringView pattern, int mode, TRegExp* reg) {
  ModeSelector selector;
  selector.number = mode;
  return RegMatchOne(source, pattern, selector, reg, nullptr);
}

UString regmatch(UStringView source, UStringView pattern, UStringView mode, TRegExp* reg) {
  return RegMatchOne(source, pattern, TextMode(mode), reg, nullptr);
}

UString regmatchs(UStringView source, UStringView pattern, int mode) {
  ModeSelector selector;
  selector.number = mode;
  return RegMatchAlternatives(source, pattern, selector);
}

UString regmatchs(UStringView source, UStringView pattern, UStringView mode) {
  return RegMatchAlternatives(source, pattern, TextMode(mode));
}

UString regreplace(UStringView source, UStringView pattern, UStringView target, TRegExp* reg) {
  // Either input being empty returns the source unchanged without touching the engine.
  if (pattern.empty() || source.empty()) return UString(source);
  UString expression(pattern);
  int options = 0;
  if (!ParseRegexLiteral(expression, options)) options = kRegDefaultOptions;
  // The "(reg)" marker is stripped only after literal parsing, so "(reg)abc" keeps the default
  // options 3.
  if (expression.starts_with(u"(reg)")) expression.erase(0, 5);
  std::unique_ptr<TRegExp> own;
  if (!reg) {
    own = CreateReg();
    reg = own.get();
  }
  return ReplaceWith(*reg, source, expression, options, ConvertTargetCodes(target));
}

UString regreplaces(UStringView source, UStringView pattern) {
  TArrStr parts = split(pattern, u"||");
  UString result(source);
  auto reg = CreateReg();
  // The parts are taken in pattern/replacement pairs and applied in order, each to the previous
  // result. An odd last part gets an empty replacement.
  for (size_t i = 0; i < parts.size(); i += 2) {
    const UString& rule = parts[i];
    UString replacement = i + 1 < parts.size() ? parts[i + 1] : UString();
    if (TrimText(rule).empty()) continue;
    if (!replacement.empty()) replacement = ConvertTargetCodes(replacement);
    if (rule.starts_with(u"(reg)")) {
      result =
          ReplaceWith(*reg, result, UStringView(rule).substr(5), kRegDefaultOptions, replacement);
    } else if (Pos(u"(*)", rule) > 0 || !LooksLikeRegex(rule)) {
      result = replacecontent(result, rule, replacement);
    } else {
      UString expression = rule;
      int options = 0;
      ParseRegexLiteral(expression, options);
      result = ReplaceWith(*reg, result, expression, options, replacement);
    }
  }
  return result;
}

UString ReplaceFixed(UStringView source, UStringView expression, UStringView target) {
  // Only the program's own fixed expressions come here, so the cache stays small.
  thread_local std::unordered_map<UString, std::unique_ptr<TRegExp>> engines;
  // TRegExp::SetRegEx and SetOptions keep compiled code when neither changes, so each cached
  // engine compiles its expression once per thread.
  auto& engine = engines[UString(expression)];
  if (!engine) engine = CreateReg();
  return regreplace(source, expression, target, engine.get());
}

UString RegexErrorReport(UStringView pattern, const RegexError& error) {
  return u"check it regex:" + UString(pattern) + u";" + Utf8ToText(error.what());
}

}  // namespace bv
