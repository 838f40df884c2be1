// The expressions the matchers find links and pictures with, and the words of navigation links.
#pragma once

#include "base/ustring.h"

namespace bv {

// Chapter lists: group `url` (leading white space allowed) and group `text`.
inline constexpr UStringView kChapterLinkExpression =
    u"<a[\\s\\S]+?href\\s*=\\s*[\"|']?(?<url>\\s*?[^\"' >]*)[\"|']?[^<>]*>\\s*(<[^<>]+>)*?"
    u"(?<text>[\\s\\S]*?)(<[^<>]+>)*\\s*</a";

// Previous and next page links: the same without white space in `url`.
inline constexpr UStringView kPageLinkExpression =
    u"<a[\\s\\S]+?href\\s*=\\s*[\"|']?(?<url>[^\"' >]*)[\"|']?[^<>]*>\\s*(<[^<>]+>)*?"
    u"(?<text>[\\s\\S]*?)(<[^<>]+>)*\\s*</a";

// One link's address, for MatchLink.
inline constexpr UStringView kSingleLinkExpression =
    u"<a[\\s\\S]+?href\\s*=\\s*[\"|']?(?<url>[^\"' >]+)[\"|']?[^<>]*>";

// Pictures of a whole page: the address stops at white space.
inline constexpr UStringView kPageImageExpression =
    u"<img[\\s\\S]*?src\\s*=\\s*(\\\"|\\'|)(?<url>[^(>|\\\"|\\'|\\s)]*)\\1(?:[^>])*>";

// Pictures inside a rule's cut of the chapter text: the address may hold spaces.
inline constexpr UStringView kCutImageExpression =
    u"<img[\\s\\S]*?src\\s*=\\s*(\\\"|\\'|)(?<url>[^(>|\\\"|\\')]*)\\1(?:[^>])*>";

// Three numbers joined by separators: the mark of a dated or numbered chapter address.
inline constexpr UStringView kNumberedChapterExpression =
    u"\\d+[\\/\\_\\-\\.\\,]+\\d+[\\/\\_\\-\\.\\,]+\\d+";
inline constexpr UStringView kNumberedImageExpression =
    u"\\d+[\\/\\_\\-\\.]+?\\d+[\\/\\_\\-\\.]+?\\d+";

inline constexpr UStringView kPreviousWords[] = {u"上一", u"上页", u"前一"};
inline constexpr UStringView kNextWords[] = {u"下一", u"下页", u"后一"};

}  // namespace bv
