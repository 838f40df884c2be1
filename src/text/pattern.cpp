#include "text/pattern.h"

#include <memory>

#include "text/cut_pattern.h"
#include "text/regex_ops.h"
#include "text/text_case.h"

namespace bv {

namespace {

TArrStr SplitPlain(UStringView source, UStringView splitStr) {
  TArrStr pieces;
  if (splitStr.empty()) {
    pieces.emplace_back(source);
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    size_t at = source.find(splitStr, start);
    if (at == UStringView::npos) break;
    pieces.emplace_back(source.substr(start, at - start));
    start = at + splitStr.size();
  }
  pieces.emplace_back(source.substr(start));
  return pieces;
}

// The first named group of an expression ("(?<name>"), else group 1.
UString RegexAlternative(UStringView source, UStringView expression,
                         std::unique_ptr<TRegExp>& reg) {
  if (!reg) reg = CreateReg();
  UString name = match(expression, u"(?<(*)>", u"||");
  if (!name.empty()) return regmatch(source, expression, UStringView(name), reg.get());
  return regmatch(source, expression, 1, reg.get());
}

}  // namespace

UString match(UStringView aSource, UStringView aPattern, UStringView contact, UStringView maskhide,
              UStringView maskmatch, bool returnallstr) {
  if (aSource.empty()) return UString();
  CutPattern cut;
  try {
    cut = CutMatchPattern(aPattern, maskhide, maskmatch);
  } catch (const RegexError&) {
    return UString();  // a mask written as a bad expression cuts nothing and matches nothing
  }
  CutMatch m = MatchCut(aSource, cut, contact);
  if (!m.found) return UString();
  if (returnallstr) return UString(aSource.substr(m.spanStart, m.spanEnd - m.spanStart));
  return std::move(m.captures);
}

TArrStr split(UStringView source, UStringView splitStr, TRegExp* reg) {
  UString expression(splitStr);
  int options = 0;
  if (!ParseRegexLiteral(expression, options)) return SplitPlain(source, splitStr);
  std::unique_ptr<TRegExp> own;
  if (!reg) {
    own = std::make_unique<TRegExp>();
    reg = own.get();
  }
  try {
    reg->SetOptions(options == 0 ? kRegDefaultOptions : options);
    reg->SetRegEx(expression);
    reg->SetSubject(source);
    return reg->SplitSubject();
  } catch (const RegexError&) {
    return TArrStr{UString(source)};  // a bad expression separates nothing
  }
}

UString getmidstr(UStringView source, UStringView startStr, UStringView overStr, bool canSkipOver) {
  int s = PosText(startStr, source, 1);
  int e = PosText(overStr, source, 1);
  const long long from = static_cast<long long>(s) - 1 + static_cast<long long>(startStr.size());
  if (s > 0 && e > 0) {
    long long length = static_cast<long long>(e) - 1 - from;
    if (length <= 0) return UString();
    return UString(source.substr(static_cast<size_t>(from), static_cast<size_t>(length)));
  }
  if (s > 0 && canSkipOver) return UString(source.substr(static_cast<size_t>(from)));
  return UString();
}

UString cutstr(UStringView source, UStringView startStr, UStringView overStr, bool canSkipOver) {
  int s = Pos(startStr, source);
  int e = Pos(overStr, source);
  const size_t from = static_cast<size_t>(s) - 1 + startStr.size();
  if (s > 0 && e > 0) {
    if (static_cast<size_t>(e - 1) <= from) return UString();
    return UString(source.substr(from, static_cast<size_t>(e - 1) - from));
  }
  if (s > 0 && canSkipOver) return UString(source.substr(from));
  return UString();
}

UString cutstr(UStringView source, long long length, UStringView extStr) {
  UString result;
  if (length > 0) result = UString(source.substr(0, static_cast<size_t>(length)));
  if (source.size() > result.size() && !extStr.empty()) result.append(extStr);
  return result;
}

UString matchcontent(UStringView source, UStringView patterns) {
  std::unique_ptr<TRegExp> reg;  // one engine for every alternative, made when first needed
  for (const UString& alternative : split(patterns, u"||")) {
    UString result;
    UString literal = alternative;
    int options = 0;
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
