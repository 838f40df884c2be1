/*
 * Matches file names against masks with "*" and "?", ignoring case. Glob walks name and mask once,
 * going back only to the latest star, and MatchesFileMask adds a second try so that a mask ending
 * in ".*" also fits a name without a dot.
 */
#include "library/file_mask.h"

#include <vector>

#include "text/text_case.h"

namespace bv::library {

namespace {

// Iterative glob with one backtracking point per "*": linear in practice, never exponential.
bool Glob(UStringView name, UStringView mask) {
  size_t n = 0, m = 0;
  size_t starMask = UStringView::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == u'?' || UpperChar(mask[m]) == UpperChar(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != UStringView::npos) {
      // On a mismatch the latest star takes one more name unit and matching resumes just after it.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // Stars left at the end of the mask match the empty rest of the name.
  while (m < mask.size() && mask[m] == u'*')
    ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesFileMask(UStringView name, UStringView mask) {
  if (Glob(name, mask)) return true;
  // For "readme" and "*.*", Glob fails for lack of a dot, then "*" alone matches.
  return mask.ends_with(u".*") && name.find(u'.') == UStringView::npos &&
         Glob(name, mask.substr(0, mask.size() - 2));
}

bool HasWildcards(UStringView text) {
  return text.find_first_of(u"*?") != UStringView::npos;
}

}  // namespace bv::library
