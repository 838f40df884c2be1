#include "text/regex_ops.h"

#include <charconv>

#include "text/pattern.h"
#include "text/text_case.h"
#include "text/url_common.h"

namespace bv {

namespace {

constexpr std::u16string_view kRegexMarks[] = {u"\\w", u"\\t", u"\\d", u"\\s", u"\\b",
                                               u"\\.", u"\\?", u"[^",  u".*",  u".+",
                                               u"+?",  u"*?",  u"?!",  u"(?<"};

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool StartsWith(UStringView text, UStringView prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// "#13", "#10" and "#space" in a replacement target, in that order, ignoring case.
UString ConvertTargetCodes(UStringView target) {
  UString t = ReplaceAllText(target, u"#13", u"\r");
  t = ReplaceAllText(t, u"#10", u"\n");
  return ReplaceAllText(t, u"#space", u"");
}

// A text mode that reads as an integer, as that integer.
bool ReadInteger(UStringView text, int& value) {
  std::string narrow;
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  size_t start = narrow.find_first_not_of(' ');
  size_t end = narrow.find_last_not_of(' ');
  if (start == std::string::npos) return false;
  const char* first = narrow.data() + start;
  const char* last = narrow.data() + end + 1;
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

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
  if (mode.number == -1) return expression;
  return reg->Group(mode.number);
}

ModeSelector TextMode(UStringView mode) {
  ModeSelector selector;
  int number = 0;
  if (ReadInteger(mode, number)) {
    selector.number = number;
  } else {
    selector.byName = true;
    selector.name = mode;
  }
  return selector;
}

UString RegMatchAlternatives(UStringView source, UStringView pattern, const ModeSelector& mode) {
  auto reg = CreateReg();
  UString result;
  for (const UString& alternative : split(pattern, u"||")) {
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

bool LooksLikeRegex(UStringView text) {
  for (UStringView mark : kRegexMarks)
    if (PosText(mark, text) > 0) return true;
  return false;
}

bool ParseRegexLiteral(UString& text, int& options) {
  UString s = text;
  if (LooksLikeRegex(s) && !StartsWith(s, u"/")) s = u"/" + s + u"/is";
  if (!StartsWith(s, u"/") || s.size() < 3) return false;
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
  if (pattern.empty() || source.empty()) return UString(source);
  UString expression(pattern);
  int options = 0;
  if (!ParseRegexLiteral(expression, options)) options = kRegDefaultOptions;
  if (StartsWith(expression, u"(reg)")) expression.erase(0, 5);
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
  for (size_t i = 0; i < parts.size(); i += 2) {
    const UString& rule = parts[i];
    UString replacement = i + 1 < parts.size() ? parts[i + 1] : UString();
    if (TrimText(rule).empty()) continue;
    if (!replacement.empty()) replacement = ConvertTargetCodes(replacement);
    if (StartsWith(rule, u"(reg)")) {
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

UString RegexErrorReport(UStringView pattern, const RegexError& error) {
  return u"check it regex:" + UString(pattern) + u";" + Utf8ToText(error.what());
}

}  // namespace bv
