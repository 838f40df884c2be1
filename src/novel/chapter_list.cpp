/*
 * Fills three parallel chapter arrays from a contents page. ScanLinks reads all links once.
 * ChapterCollector makes each link absolute, drops any fragment, and decides whether it is a
 * chapter by rule patterns or by a given filter, then adds it through ChapterArrays, which refuses
 * addresses already listed ignoring ASCII case. A first pass tests numbered addresses after the
 * host. Only when it adds nothing and no rule patterns exist does a second pass use the most
 * frequent address shape. MatchControl can stop any pass.
 */
#include "novel/chapter_list.h"

#include <unordered_map>

#include "base/ascii_text.h"
#include "novel/address_filter.h"
#include "novel/link_expressions.h"
#include "novel/link_scan.h"
#include "text/hash_tables.h"
#include "text/html_text.h"
#include "text/regex_ops.h"
#include "text/text_case.h"
#include "text/url.h"

namespace bv {

namespace {

struct RawLink {
  UString address;  // the url group, untrimmed
  UString text;     // the text group, still HTML
};

// One "||"-alternative of a rule, with paid set by a "vip:" or "v:" prefix, matched ignoring case.
struct RulePattern {
  AddressFilter filter;
  bool paid = false;
};

std::vector<RawLink> ScanLinks(UStringView html) {
  std::vector<RawLink> links;
  LinkScanner scanner(kChapterLinkExpression, html);
  while (scanner.Next())
    links.push_back({scanner.Group(u"url"), scanner.Group(u"text")});
  return links;
}

std::vector<RulePattern> ParseRulePatterns(UStringView pattern) {
  std::vector<RulePattern> rules;
  if (pattern.empty()) return rules;
  for (const UString& alternative : split(pattern, u"||")) {
    if (alternative.empty()) continue;
    bool paid = false;
    UStringView body = alternative;
    if (StartsWithAsciiNoCase(body, u"vip:")) {
      paid = true;
      body.remove_prefix(4);
    } else if (StartsWithAsciiNoCase(body, u"v:")) {
      paid = true;
      body.remove_prefix(2);
    }
    // The body counts as an expression when it holds \w, \d, \s, \b, ".*" or "\.". Otherwise it is
    // a sample address and url2reg turns it into one.
    const bool isExpression = !regmatch(body, u"/(\\\\[wdsb])|(\\.\\*)|(\\\\\\.)/is").empty();
    const UString trimmed = TrimText(body);
    rules.push_back({AddressFilter(isExpression ? trimmed : url2reg(trimmed)), paid});
  }
  return rules;
}

// "a.html#top" becomes "a.html". An address without '#' is returned unchanged.
UString CutAtHash(UString address) {
  const size_t hash = address.find(u'#');
  if (hash != UString::npos) address.resize(hash);
  return address;
}

bool HasNavigationWord(UStringView text) {
  for (UStringView word : kPreviousWords)
    if (text.find(word) != UStringView::npos) return true;
  for (UStringView word : kNextWords)
    if (text.find(word) != UStringView::npos) return true;
  return false;
}

UString ChapterTitle(UStringView linkText) {
  // Previous/next links get an empty title, which any longer title of the same address replaces in
  // Add.
  if (HasNavigationWord(linkText)) return UString();
  UString title = html2txt(linkText);
  std::erase_if(title, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return title;
}

// The chapter arrays with an index of their addresses ignoring ASCII case.
class ChapterArrays {
 public:
  ChapterArrays(TArrStr& urls, TArrStr& titles, TArrStr& vips)
      : urls_(urls), titles_(titles), vips_(vips) {
    // An array holding one empty string is read as empty.
    if (urls_.size() == 1 && urls_[0].empty()) {
      // Scripts pass a one-element array to mean "empty".
      urls_.clear();
      titles_.clear();
      vips_.clear();
    }
    // Titles and paid flags are padded with "" and "0", or cut, to match the urls. If existing
    // urls repeat ignoring case, the index keeps the first.
    titles_.resize(urls_.size());
    vips_.resize(urls_.size(), u"0");
    for (size_t i = 0; i < urls_.size(); ++i)
      index_.emplace(AsciiLower(urls_[i]), i);
  }

  // True when the address was new.
  bool Add(const UString& address, UString title, bool paid) {
    // The value urls_.size() is the position push_back will give a new address. For a duplicate,
    // the first paid flag stays and only a longer title replaces the stored one.
    auto [at, added] = index_.emplace(AsciiLower(address), urls_.size());
    if (!added) {
      UString& stored = titles_[at->second];
      if (title.size() > stored.size()) stored = std::move(title);
      return false;
    }
    urls_.push_back(address);
    titles_.push_back(std::move(title));
    vips_.push_back(paid ? u"1" : u"0");
    return true;
  }

 private:
  TArrStr& urls_;
  TArrStr& titles_;
  TArrStr& vips_;
  std::unordered_map<UString, size_t> index_;
};

// Holds references to the caller's rules and arrays, so those must outlive it.
class ChapterCollector {
 public:
  ChapterCollector(UStringView url, std::vector<RulePattern>& rules, ChapterArrays& chapters,
                   const MatchControl& control)
      : url_(url),
        folder_(ReplaceFixed(url, u"[\\w-]+\\.\\w+$", u"")),
        rules_(rules),
        chapters_(chapters),
        control_(control) {}

  // One pass over the links; `filter` decides chapters when the rule gives no patterns, tested on
  // the whole address or only on what follows its host.
  int Collect(const std::vector<RawLink>& links, AddressFilter& filter, bool afterHost) {
    int added = 0;
    for (const RawLink& link : links) {
      if (control_.Stopped()) break;
      UString address;
      bool paid = false;
      if (ChapterAddress(link, filter, afterHost, address, paid) &&
          chapters_.Add(address, ChapterTitle(link.text), paid))
        ++added;
      if (!control_.PauseAndContinue()) break;
    }
    return added;
  }

 private:
  bool ChapterAddress(const RawLink& link, AddressFilter& filter, bool afterHost, UString& address,
                      bool& paid) {
    const UString written = TrimText(link.address);
    // Blank, self, "#" and javascript links are dropped before resolving. The page's own address
    // is checked again after resolving.
    if (written.empty() || written == url_ || PosText(u"javascript:", written) > 0 ||
        written == u"#")
      return false;
    address = CutAtHash(abspath(url_, written));
    if (address == url_ || !IsWebAddress(address)) return false;
    // With rule patterns, the first rule that finds the address decides, and it supplies the paid
    // flag. Neither the folder nor the filter is consulted then.
    if (!rules_.empty()) {
      for (RulePattern& rule : rules_) {
        if (rule.filter.Finds(address)) {
          paid = rule.paid;
          return true;
        }
      }
      return false;
    }
    // Without rules, a link is a chapter if its address contains the page's folder or the filter
    // finds it.
    return (!folder_.empty() && PosText(folder_, address) > 0) ||
           filter.Finds(afterHost ? AddressAfterHost(address) : UStringView(address));
  }

  UStringView url_;
  UString folder_;
  std::vector<RulePattern>& rules_;
  ChapterArrays& chapters_;
  const MatchControl& control_;
};

// The address shape (url2reg form) shared by most links of the page, or "".
UString InferAddressPattern(const std::vector<RawLink>& links, UStringView url,
                            const MatchControl& control) {
  // Counts the url2reg forms of the absolute link addresses. Forms holding none of "\d", "\w" or
  // ".*?" are not counted, since they match a single address.
  TIntegerHash counts;
  for (const RawLink& link : links) {
    // A stop returns "", which ends MatchChapters with 0.
    if (control.Stopped()) return UString();
    const UString written = CutAtHash(TrimText(link.address));
    if (!written.empty() && written != url && PosText(u"javascript:", written) == 0) {
      const UString form = url2reg(abspath(url, written));
      if (Pos(u"\\d", form) > 0 || Pos(u"\\w", form) > 0 || Pos(u".*?", form) > 0)
        counts.SetItem(form, counts.Exists(form) ? counts.Items(form) + 1 : 1);
    }
    if (!control.PauseAndContinue()) return UString();
  }
  UString best;
  int bestCount = 0;
  counts.Restart();
  while (counts.Next()) {
    const int count = counts.Items(counts.CurrentKey());
    // Strict ">" keeps the first form met with the top count, in the table's iteration order.
    if (count > bestCount) {
      bestCount = count;
      best = counts.CurrentKey();
    }
  }
  return best;
}

}  // namespace

int MatchChapters(TArrStr& chapterUrls, TArrStr& chapterTitles, TArrStr& vips, UStringView html,
                  UStringView url, UStringView pattern, const MatchControl& control) {
  ChapterArrays chapters(chapterUrls, chapterTitles, vips);
  std::vector<RulePattern> rules = ParseRulePatterns(pattern);
  const std::vector<RawLink> links = ScanLinks(html);
  if (links.empty()) return 0;

  ChapterCollector collector(url, rules, chapters, control);
  AddressFilter numbered(kNumberedChapterExpression);
  // Tested only after the host, so digits in a host such as an IP address number no chapter.
  const int found = collector.Collect(links, numbered, true);
  // With rule patterns a second pass would test the same patterns again.
  if (found > 0 || !rules.empty() || control.Stopped()) return found;

  const UString inferred = InferAddressPattern(links, url, control);
  if (inferred.empty()) return 0;
  AddressFilter shape(inferred);
  // The inferred shape is tested on the whole address, since url2reg built it from whole
  // addresses.
  return collector.Collect(links, shape, false);
}

}  // namespace bv
