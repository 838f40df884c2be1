/*
 * Implements the wildcard pattern operations. match compiles the pattern into its cut form and
 * runs it against the source. getmidstr and the marker form of cutstr take the text between two
 * markers located by 1-based position searches, ignoring case or not. The length form of cutstr
 * truncates.
 */
#include "text/pattern.h"

#include "text/cut_pattern.h"
#include "text/regexp.h"
#include "text/text_case.h"

namespace bv {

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
  // With returnallstr the result is the whole matched span, not the joined captures.
  if (returnallstr) return UString(aSource.substr(m.spanStart, m.spanEnd - m.spanStart));
  return std::move(m.captures);
}

UString getmidstr(UStringView source, UStringView startStr, UStringView overStr, bool canSkipOver) {
  int s = PosText(startStr, source, 1);
  int e = PosText(overStr, source, 1);
  // This is the 0-based index just past the start marker: in "ab<x>" with "<" found at 3, from is
  // 3, and ">" at 5 gives length 5 - 1 - 3 = 1, so "x".
  const long long from = static_cast<long long>(s) - 1 + static_cast<long long>(startStr.size());
  if (s > 0 && e > 0) {
    long long length = static_cast<long long>(e) - 1 - from;
    // An end marker found at or before the end of the start marker gives empty text.
    if (length <= 0) return UString();
    return UString(source.substr(static_cast<size_t>(from), static_cast<size_t>(length)));
  }
  // Without an end marker, canSkipOver returns everything after the start marker.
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
  // extStr is appended only when characters were cut off: length 3 of "abcdef" with "..." gives
  // "abc...".
  if (source.size() > result.size() && !extStr.empty()) result.append(extStr);
  return result;
}

}  // namespace bv
