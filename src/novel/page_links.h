// Single links of a page: the previous and next page of a paged chapter, and the first link or
// picture whose address fits a rule.
#pragma once

#include "base/ustring.h"
#include "novel/match_control.h"

namespace bv {

// Fills `prevPage` and `nextPage` when they are empty. With `pattern` (a SUrl2Reg list) the first
// link whose absolute address fits it fills the first empty one and ends the search; without it
// the links whose text says 上一/上页/前一 or 下一/下页/后一 are taken.
void MatchChapterPageLinks(UString& prevPage, UString& nextPage, UStringView html, UStringView url,
                           UStringView pattern = u"",
                           const MatchControl& control = DefaultMatchControl());

// The first absolute link address (MatchLink) or picture address (MatchImg) of the page that
// fits the SUrl2Reg list `pattern`; "" when none does or the pattern is empty.
UString MatchLink(UStringView html, UStringView url, UStringView pattern,
                  const MatchControl& control = DefaultMatchControl());
UString MatchImg(UStringView html, UStringView url, UStringView pattern,
                 const MatchControl& control = DefaultMatchControl());

}  // namespace bv
