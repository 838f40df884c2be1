// Collecting a book's chapters (addresses, titles, paid flags) from its contents page.
#pragma once

#include <vector>

#include "base/ustring.h"
#include "novel/match_control.h"
#include "text/split.h"

namespace bv {

// Appends the chapters of the contents page `html` (whose own address is `url`) to the three
// parallel arrays and returns how many were added. `pattern` is a rule's "||"-list of chapter
// address expressions or sample addresses, each optionally marked paid by a leading "vip:" or
// "v:"; without it the chapters are the links under the page's folder, links with three numbers
// in their address, or else the links of the page's most frequent address shape. An address
// already listed (ignoring ASCII case) is not added again; it keeps the longer title. Titles and
// paid flags are first padded or cut to the length of `chapterUrls`, so the arrays stay parallel.
int MatchChapters(TArrStr& chapterUrls, TArrStr& chapterTitles, TArrStr& vips, UStringView html,
                  UStringView url, UStringView pattern = u"",
                  const MatchControl& control = DefaultMatchControl());

}  // namespace bv
