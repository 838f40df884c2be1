/*
 * Cuts a wildcard pattern into lower-cased literal pieces and matches them against text.
 * CutMatchPattern splits on maskhide, then splits each part on maskmatch. Gaps inside a part
 * capture, while gaps between parts do not, so there is one flag per gap. MatchCut takes the
 * pieces left to right and joins the text of capturing gaps with `contact`.
 */
#include "text/cut_pattern.h"

#include "text/ascii_search.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv {

CutPattern CutMatchPattern(UStringView pattern, UStringView maskhide, UStringView maskmatch) {
  CutPattern cut;
  if (PosText(maskmatch, pattern) == 0 && PosText(maskhide, pattern) == 0) {
    cut.pieces.push_back(AsciiLower(pattern));
    return cut;
  }
  for (const UString& hidePiece : split(pattern, maskhide)) {
    // Every hide boundary after the first part adds a non-capturing gap. captures therefore ends
    // with one entry fewer than pieces.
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

CutMatch MatchCut(UStringView source, const CutPattern& cut, UStringView contact, size_t from) {
  CutMatch m;
  size_t consumed = from;
  const size_t last = cut.pieces.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    // The match fails once the scan reaches the end with pieces still left, even when the
    // remaining piece is empty.
    if (consumed >= source.size()) return CutMatch();
    const UString& piece = cut.pieces[i];
    if (piece.empty()) {
      if (i == 0) {  // the span starts where the scan does
        m.spanStart = consumed;
        continue;
      }
      if (i != last) return CutMatch();  // two adjacent masks
      // An empty last piece captures the whole rest of the source, and the span then ends at the
      // source's end.
      m.captures.append(source.substr(consumed));
      consumed = source.size();
      break;
    }
    // First occurrence only: later pieces are searched after it, never before.
    size_t at = FindAsciiCaseless(source, piece, consumed);
    if (at == UStringView::npos) return CutMatch();
    if (i == 0) m.spanStart = at;
    // With pieces "<" and ">" and a capturing gap, "x<ab>" finds "<" at 1, so the span starts at
    // 1. It then finds ">" at 4, captures "ab" and ends the span at 5.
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

}  // namespace bv
