// A chapter's text with its illustrations written as image markers.
#pragma once

#include "base/ustring.h"
#include "novel/match_control.h"
#include "text/hash_tables.h"

namespace bv {

// "[img=" + address as written + "]" + absolute address + "[/img]".
UString ImageMarker(UStringView written, UStringView absolute);

// Plain text of the chapter on the page `html` at `url`. With `pattern` the text is
// matchcontent(html, pattern), or the page's main text block when that finds nothing, and its
// pictures become markers in place. Without a pattern it is the main text block followed by
// markers of the page's pictures that lie under the chapter's folder or carry three numbers in
// their address.
// `imgInfo`, when given, receives absolute address -> marker for every marked picture.
// `imgPattern` is accepted and not used.
UString MatchChapterContent(UStringView html, UStringView url, UStringView pattern = u"",
                            TStringHash* imgInfo = nullptr, UStringView imgPattern = u"",
                            const MatchControl& control = DefaultMatchControl());

}  // namespace bv
