// Finding the chapter list of a contents page without a site rule, by the page's structure:
// the run of sibling links that look alike (one list, or the volumes of one list), without
// navigation, "latest chapters" boxes and repeated copies of the list.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv {

struct FoundChapter {
  UString url;  // absolute
  UString title;
};

struct FoundChapterList {
  std::vector<FoundChapter> chapters;  // in reading order
  // The next page of a contents list split over several pages, "" when there is none.
  UString nextPage;
};

FoundChapterList FindChapterList(UStringView html, UStringView url);

// True for titles such as "第十二章 归来", "Chapter 12", "12. The Return", "楔子", "Prologue".
bool TitleLooksLikeChapter(UStringView title);

}  // namespace bv
