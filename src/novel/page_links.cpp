/*
 * Scans a page's anchors or pictures with the shared link expressions and resolves each found
 * address against the page address before judging it. A rule pattern is first turned into a filter
 * list through SUrl2Reg. Without a pattern, MatchChapterPageLinks falls back on the words of the
 * link text, while MatchLink and MatchImg return "".
 */
#include "novel/page_links.h"

#include <optional>

#include "novel/address_filter.h"
#include "novel/link_expressions.h"
#include "novel/link_scan.h"
#include "novel/rule_patterns.h"
#include "text/url.h"

namespace bv {

namespace {

template <size_t N>
bool HasAnyWord(UStringView text, const UStringView (&words)[N]) {
  for (UStringView word : words)
    if (text.find(word) != UStringView::npos) return true;
  return false;
}

UString FirstFittingAddress(UStringView expression, UStringView html, UStringView url,
                            UStringView pattern, const MatchControl& control) {
  // Without a pattern nothing can fit, so the page is not scanned at all.
  if (pattern.empty()) return UString();
  AddressFilterList filters(SUrl2Reg(pattern));
  LinkScanner scanner(expression, html);
  // Stop is checked before each match; the pause follows each rejected address.
  while (!control.Stopped() && scanner.Next()) {
    UString address = abspath(url, scanner.Group(u"url"));
    if (filters.AnyFinds(address)) return address;
    if (!control.PauseAndContinue()) break;
  }
  return UString();
}

}  // namespace

void MatchChapterPageLinks(UString& prevPage, UString& nextPage, UStringView html, UStringView url,
                           UStringView pattern, const MatchControl& control) {
  std::optional<AddressFilterList> filters;
  if (!pattern.empty()) filters.emplace(SUrl2Reg(pattern));
  LinkScanner scanner(kPageLinkExpression, html);
  // The loop ends once both sides are filled, on stop, or after the last anchor.
  while (!(!prevPage.empty() && !nextPage.empty()) && !control.Stopped() && scanner.Next()) {
    if (filters) {
      UString address = abspath(url, scanner.Group(u"url"));
      // With a pattern only one address is taken per call: if prevPage already holds one, the
      // first fitting link fills nextPage, and the call returns.
      if (filters->AnyFinds(address)) {
        if (prevPage.empty())
          prevPage = std::move(address);
        else if (nextPage.empty())
          nextPage = std::move(address);
        return;
      }
    } else {
      const UString text = scanner.Group(u"text");
      if (prevPage.empty() && HasAnyWord(text, kPreviousWords)) {
        prevPage = abspath(url, scanner.Group(u"url"));
        // The continue skips the pause. Because previous is tested first, one anchor fills at most
        // one side.
        continue;
      }
      if (nextPage.empty() && HasAnyWord(text, kNextWords)) {
        nextPage = abspath(url, scanner.Group(u"url"));
        continue;
      }
    }
    if (!control.PauseAndContinue()) return;
  }
}

UString MatchLink(UStringView html, UStringView url, UStringView pattern,
                  const MatchControl& control) {
  return FirstFittingAddress(kSingleLinkExpression, html, url, pattern, control);
}

UString MatchImg(UStringView html, UStringView url, UStringView pattern,
                 const MatchControl& control) {
  return FirstFittingAddress(kPageImageExpression, html, url, pattern, control);
}

}  // namespace bv
