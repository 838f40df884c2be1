// HTML turned into what a reader sees: plain text, the likely title, and the main text block.
#pragma once

#include "base/ustring.h"

namespace bv {

// Plain text of an HTML fragment or page. `freespace` 1 drops blank lines, 2 or more also strips
// white space at line ends. There is no HTML document object here, so `useIE` changes nothing.
UString html2txt(UStringView s, int freespace = 0, bool useIE = false);

// Decimal character references ("&#20320;") decoded; see the implementation for the exact rules.
UString DecodeCharRefs(UStringView s);

// The HTML fragment (title element cut short, or a heading element) most likely to be the title.
UString analyzetitle(UStringView html);

// The main text block of a page as HTML lines, found by tag density; pictures become
// "[img=address as written]resolved address[/img]" when `absurl` is given.
UString analyzecontent(UStringView content, UStringView absurl = u"", int indexpre = -1);

}  // namespace bv
