/*
 * Walks the parsed page depth-first to gather every visible link with an absolute address and its
 * collapsed text, using the title attribute when the text is empty. FindNextPageLink then reads
 * that list in order and takes the first link whose text reads as a next-page request and whose
 * address, unless any address will do, extends the current page's stem.
 */
#include "novel/next_page_link.h"

#include "novel/dom_text.h"

namespace bv {

namespace {

// Lowers only ASCII letters, so the UTF-8 bytes of Chinese words pass unchanged and still compare
// with the word lists.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool AsksForNextPage(const std::string& text) {
  const std::string t = Lower(text);
  // Texts over 40 bytes (about 13 Chinese characters) are never taken as a page button.
  if (t.size() > 40) return false;
  // "next chapter" leads elsewhere; only "next page" style texts count.
  if (t.find("章") != std::string::npos || t.find("chapter") != std::string::npos) return false;
  // These phrases count anywhere in the text.
  for (std::string_view word :
       {"下一页", "下页", "下一頁", "下頁", "后页", "後頁", "next page", "next part", "继续阅读"})
    if (t.find(word) != std::string::npos) return true;
  // The bare arrow and "next" forms count only when they are the whole text.
  for (std::string_view word :
       {"next", "next »", "next ›", "next >", "next>>", "»", "›", ">", ">>", "next >>"})
    if (t == word) return true;
  return false;
}

// The address without its last dot-extension and without a trailing page number ("_2", "-3")
// after an id.
UStringView Stem(UStringView address) {
  // Example: "/book/100010_2.html?p=1" loses "?p=1", then ".html", then "_2", giving
  // "/book/100010".
  const size_t query = address.find(u'?');
  if (query != UStringView::npos) address = address.substr(0, query);
  const size_t slash = address.rfind(u'/');
  const size_t dot = address.rfind(u'.');
  // The dot is dropped only when it follows the last slash, so the host dot of "site.com/book"
  // stays.
  if (dot != UStringView::npos && (slash == UStringView::npos || dot > slash))
    address = address.substr(0, dot);
  size_t end = address.size();
  while (end > 0 && address[end - 1] >= u'0' && address[end - 1] <= u'9')
    --end;
  // "100010_2" is page 2 of 100010; "chapter-2" is no page of "chapter".
  if (end < address.size() && end > 1 && (address[end - 1] == u'_' || address[end - 1] == u'-') &&
      address[end - 2] >= u'0' && address[end - 2] <= u'9')
    return address.substr(0, end - 1);
  return address;
}

// For page "/b/100010.html" the stem is "/b/100010": "/b/100010_2.html" continues it,
// "/b/1000105.html" does not, because '5' is no separator.
bool ContinuesPage(UStringView next, UStringView page) {
  if (next == page) return false;
  const UStringView stem = Stem(page);
  if (stem.empty() || !next.starts_with(stem)) return false;
  if (next.size() == stem.size()) return true;
  const char16_t after = next[stem.size()];
  return after == u'_' || after == u'-' || after == u'/' || after == u'?' || after == u'&' ||
         after == u'.';
}

}  // namespace

std::vector<PageLink> CollectLinks(const HtmlDom& dom, UStringView pageUrl) {
  std::vector<PageLink> links;
  if (!dom.Root()) return links;
  std::vector<const DomNode*> stack{dom.Root()};
  while (!stack.empty()) {
    const DomNode* node = stack.back();
    stack.pop_back();
    if (node->isText || IsInvisibleTag(node->tag)) continue;
    if (node->tag == "a") {
      UString address = ResolveLink(pageUrl, node->Attribute("href"));
      if (!address.empty()) {
        std::string text;
        AppendAllText(node, text);
        text = CollapseSpace(text);
        if (text.empty()) text = CollapseSpace(node->Attribute("title"));
        links.push_back({std::move(address), std::move(text), node});
      }
    }
    // Children are pushed last-first so the first child is popped next, keeping links in document
    // order.
    for (size_t i = node->children.size(); i-- > 0;)
      stack.push_back(node->children[i]);
  }
  return links;
}

UString FindNextPageLink(const std::vector<PageLink>& links, UStringView pageUrl, bool anyAddress) {
  for (const PageLink& link : links) {
    // A link back to the page itself is skipped even with anyAddress.
    if (link.address == pageUrl || !AsksForNextPage(link.text)) continue;
    if (anyAddress || ContinuesPage(link.address, pageUrl)) return link.address;
  }
  return {};
}

}  // namespace bv
