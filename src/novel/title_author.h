// A book's title and author: cut by a rule's pattern, or found by heuristics when it has none or
// it finds nothing.
#pragma once

#include "base/ustring.h"

namespace bv {

// Plain text of matchcontent(html, pattern), else of the page's likely title.
UString MatchTitle(UStringView html, UStringView pattern = u"");

// Plain text of matchcontent(html, pattern), else the name after the label 作者 ("author") and
// a colon, without quotes and cut at the first space or ideographic space.
UString MatchAuthor(UStringView html, UStringView pattern = u"");

}  // namespace bv
