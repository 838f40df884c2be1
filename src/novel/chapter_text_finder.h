// Finding a chapter's (or an article's) text on a page without a site rule: the block of the
// page that holds the prose, by how much unlinked text and punctuation its paragraphs carry.
#pragma once

#include "base/ustring.h"

namespace bv {

struct FoundChapterText {
  // One paragraph a line (CR LF between lines); pictures as "[img=src]absolute[/img]".
  UString text;
  // The next page of a chapter split over several pages, "" when there is none.
  UString nextPage;
};

FoundChapterText FindChapterText(UStringView html, UStringView url);

}  // namespace bv
