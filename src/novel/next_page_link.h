// The link to the next part of a page split over several addresses ("下一页", "Next page").
#pragma once

#include <vector>

#include "base/ustring.h"
#include "novel/html_dom.h"

namespace bv {

// Links in document order: absolute address and collapsed text.
struct PageLink {
  UString address;
  std::string text;
  const DomNode* node = nullptr;
};
std::vector<PageLink> CollectLinks(const HtmlDom& dom, UStringView pageUrl);

// The link whose text asks for the next page and whose address continues `pageUrl` (the same
// address with a page number added or changed). "" when there is none. With `anyAddress` the
// address need not continue `pageUrl` (paged contents lists number their pages freely).
UString FindNextPageLink(const std::vector<PageLink>& links, UStringView pageUrl, bool anyAddress);

}  // namespace bv
