#include "text/pattern.h"

#include <memory>

#include "text/ascii_search.h"
#include "text/regex_ops.h"
#include "text/text_case.h"

namespace bv {

namespace {

// A cut pattern: literal pieces P0..Pn, ASCII-lower-cased, and per gap whether it captures.
struct CutPattern {
  std::vector<UString> pieces;
  std::vector<bool> captures;  // captures[i]: the gap between piece i and piece i + 1
};

CutPattern CutMatchPattern(UStringView pattern, UStringView maskhide, UStringView maskmatch) {
  CutPattern cut;
  if (PosText(maskmatch, pattern) == 0 && PosText(maskhide, pattern) == 0) {
    cut.pieces.push_back(AsciiLower(pattern));
    return cut;
  }
  for (const UString& hidePiece : split(pattern, maskhide)) {
    if (!cut.pieces.empty()) cut.captures.push_back(false);
    bool firstSub = true;
    for (UString& sub : split(hidePiece, maskmatch)) {
      if (!firstSub) cut.captures.push_back(true);
      firstSub = false;
      cut.pieces.push_back(AsciiLower(sub));
    }
  }
  return cut;
}

struct CutMatch {
  bool found = false;
  size_t spanStart = 0;  // 0-based
  size_t spanEnd = 0;    // one past the last consumed character
  UString captures;
};

// Scans from `from`: equal to scanning the whole source whenever no occurrence of the first piece
// lies before `from` (the first piece must then not be empty).
CutMatch MatchCut(UStringView source, const CutPattern& cut, UStringView contact, size_t from = 0) {
  CutMatch m;
  size_t consumed = from;
  const size_t last = cut.pieces.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    if (consumed >= source.size()) return CutMatch();
    const UString& piece = cut.pieces[i];
    if (piece.empty()) {
      if (i == 0) continue;              // span starts at the first character
      if (i != last) return CutMatch();  // two adjacent masks
      m.captures.append(source.substr(consumed));
      consumed = source.size();
      break;
    }
    // First occurrence only: later pieces are searched after it, never before.
    size_t at = FindAsciiCaseless(source, piece, consumed);
    if (at == UStringView::npos) return CutMatch();
    if (i == 0) m.spanStart = at;
    if (i > 0 && cut.captures[i - 1]) {
      if (!m.captures.empty()) m.captures.append(contact);
      m.captures.append(source.substr(consumed, at - consumed));
    }
    consumed = at + piece.size();
  }
  m.found = true;
  m.spanEnd = consumed;
  return m;
}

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

UString replacecontent(UStringView content, UStringView pattern, UStringView target) {
  UString result(content);
  if (Pos(u"[*]", pattern) == 0 && Pos(u"(*)", pattern) == 0)
    return ReplaceAllText(result, pattern, target);

  CutPattern cut = CutMatchPattern(pattern, u"[*]", u"(*)");
  // Each pass replaces the first span the pattern matches (and its copies). Text before that span
  // is unchanged by the pass, so the next pass may start just before it instead of at the start
  // (a join across the span can only begin within one first-piece length of it).
  // A match that overlaps the replacement just written means the pattern matches its own output
  // and would do so for ever: the loop ends there with the text reached. Removal always ends, as
  // the text shrinks; the pass and growth limits only guard against combinations nobody writes.
  const size_t growthLimit = content.size() * 64 + (1u << 20);
  const size_t passLimit = content.size() * 2 + 16;
  const bool targetUsesCaptures = Pos(u"$1", target) != 0;
  const size_t firstPiece = cut.pieces.front().size();
  size_t from = 0;
  size_t insertedStart = 0;
  size_t insertedEnd = 0;
  for (size_t pass = 0; pass < passLimit; ++pass) {
    CutMatch m = MatchCut(result, cut, u"||", from);
    if (!m.found || m.spanEnd == m.spanStart) break;
    if (m.spanStart < insertedEnd && m.spanEnd > insertedStart) break;
    UStringView whole = UStringView(result).substr(m.spanStart, m.spanEnd - m.spanStart);
    UString replacement(target);
    if (targetUsesCaptures) replacement = ReplaceAllText(target, u"$1", m.captures);
    UString next = result.substr(0, m.spanStart) +
                   ReplaceAllText(UStringView(result).substr(m.spanStart), whole, replacement);
    if (next == result || next.size() > growthLimit) break;
    result = std::move(next);
    insertedStart = m.spanStart;
    insertedEnd = m.spanStart + replacement.size();
    if (firstPiece > 0) from = m.spanStart >= firstPiece ? m.spanStart - firstPiece + 1 : 0;
  }
  return result;
}

}  // namespace bv
