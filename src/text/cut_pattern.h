// A wildcard pattern cut into its literal pieces, and the scan that matches it: the core that
// match, replacecontent and the heading finder share.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv {

// Literal pieces P0..Pn, ASCII-lower-cased, and per gap whether it captures.
struct CutPattern {
  std::vector<UString> pieces;
  std::vector<bool> captures;  // captures[i]: the gap between piece i and piece i + 1
};

// Throws RegexError when a mask is a regular expression the engine refuses.
CutPattern CutMatchPattern(UStringView pattern, UStringView maskhide, UStringView maskmatch);

struct CutMatch {
  bool found = false;
  size_t spanStart = 0;  // 0-based
  size_t spanEnd = 0;    // one past the last consumed character
  UString captures;
};

// The first match: each piece at its first occurrence after the previous one, ignoring ASCII
// case, no backtracking. Scanning from `from` equals scanning the whole source whenever no
// occurrence of the first piece lies before `from`; with an empty first piece the span starts
// at `from`.
CutMatch MatchCut(UStringView source, const CutPattern& cut, UStringView contact, size_t from = 0);

}  // namespace bv
