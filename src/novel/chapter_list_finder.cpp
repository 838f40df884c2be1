#include "novel/chapter_list_finder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "novel/dom_text.h"
#include "novel/html_dom.h"
#include "novel/next_page_link.h"

namespace bv {

namespace {

bool OneOf(std::string_view tag, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), tag) != names.end();
}

bool IsDigit16(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

bool IsChineseNumeral(char16_t c) {
  return UStringView(u"零〇一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟").find(c) !=
         UStringView::npos;
}

UString LowerAscii(UStringView text) {
  UString out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// Elements that hold one entry of a list around its link.
bool IsEntryWrapper(std::string_view tag) {
  return OneOf(tag,
               {"li",   "dd",    "dt", "td",  "th",    "span", "b",  "strong", "em", "i",
                "font", "small", "p",  "div", "label", "u",    "h3", "h4",     "h5", "section"});
}

// The address with digit runs folded to "#": chapters of one list share it.
UString AddressShape(UStringView address) {
  const size_t scheme = address.find(u"//");
  if (scheme != UStringView::npos && scheme < 8) address.remove_prefix(scheme + 2);
  UString shape;
  shape.reserve(address.size());
  for (size_t i = 0; i < address.size(); ++i) {
    if (IsDigit16(address[i])) {
      shape += u'#';
      while (i + 1 < address.size() && IsDigit16(address[i + 1]))
        ++i;
    } else {
      shape += address[i];
    }
  }
  return shape;
}

bool HeadingSaysLatest(std::string_view heading) {
  std::string lower(heading);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view word :
       {"最新", "最近更新", "新章", "latest", "newest", "recent", "new chapters", "last updated"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

bool NewestFirst(const std::vector<FoundChapter>& chapters);

struct Link {
  UString address;
  UString title;
  UString shape;
  const DomNode* node = nullptr;
  const DomNode* container = nullptr;
  const DomNode* entry = nullptr;  // the container's child that holds the link
  bool chapterLike = false;
  bool ofThisBook = false;  // under the page's folder, or naming the page's book number
};

struct LinkRun {
  const DomNode* container = nullptr;
  int segment = 0;
  std::string heading;
  std::vector<size_t> links;  // indexes into the link table, in document order
  UString shape;              // the most common address shape
  double shapeShare = 0;
  double chapterShare = 0;
  double bookShare = 0;
  double score = 0;
};

// A container and its parent told apart by tag and class: volumes of one list share it.
std::string Signature(const DomNode* node) {
  std::string signature;
  for (int level = 0; node && level < 2; ++level, node = node->parent) {
    signature += node->tag;
    signature += '.';
    signature += node->Attribute("class");
    signature += '/';
  }
  return signature;
}

class ListFinder {
 public:
  ListFinder(const HtmlDom& dom, UStringView url) : dom_(dom), url_(url) {
    const size_t query = url_.find(u'?');
    folder_ = url_.substr(0, query == UString::npos ? url_.size() : query);
    folder_.resize(folder_.rfind(u'/') == UString::npos ? 0 : folder_.rfind(u'/') + 1);
    if (folder_.size() < 10) folder_.clear();  // "http://h/" says nothing
    // The longest number in the page's address is most likely the book's.
    const size_t path =
        url_.find(u'/', url_.find(u"//") == UString::npos ? 0 : url_.find(u"//") + 2);
    for (size_t i = path; i < url_.size();) {
      if (!IsDigit16(url_[i])) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < url_.size() && IsDigit16(url_[end]))
        ++end;
      if (end - i >= 3 && end - i > bookNumber_.size()) bookNumber_ = url_.substr(i, end - i);
      i = end;
    }
  }

  FoundChapterList Run() {
    FoundChapterList found;
    const std::vector<PageLink> pageLinks = CollectLinks(dom_, url_);
    CollectEntries(pageLinks);
    BuildRuns();
    if (!runs_.empty()) found.chapters = Chapters(SelectRuns());
    std::unordered_set<UString> listed;
    for (const FoundChapter& chapter : found.chapters)
      listed.insert(chapter.url);
    std::vector<PageLink> others;
    for (const PageLink& link : pageLinks)
      if (!listed.count(link.address)) others.push_back(link);
    found.nextPage = FindNextPageLink(others, url_, true);
    if (found.nextPage.empty()) found.nextPage = NextPageOption();
    return found;
  }

 private:
  void CollectEntries(const std::vector<PageLink>& pageLinks) {
    std::vector<int> linksBelow(dom_.Size(), 0);
    for (const PageLink& link : pageLinks)
      for (const DomNode* up = link.node; up; up = up->parent)
        ++linksBelow[up->index];
    for (const PageLink& link : pageLinks) {
      if (link.address == url_) continue;
      Link entry;
      entry.address = link.address;
      entry.title = Utf8ToText(link.text);
      entry.shape = AddressShape(entry.address);
      entry.node = link.node;
      entry.chapterLike = TitleLooksLikeChapter(entry.title);
      entry.ofThisBook = BelongsToBook(entry.address);
      const DomNode* item = link.node;
      // List entries may carry a second link (a date, a "free" mark); other wrappers only one.
      while (
          item->parent && IsEntryWrapper(item->parent->tag) &&
          (linksBelow[item->parent->index] == 1 ||
           (OneOf(item->parent->tag, {"li", "dd", "dt"}) && linksBelow[item->parent->index] <= 3)))
        item = item->parent;
      const DomNode* container = item->parent;
      // Tables of links: the rows are the entries, the table body the list.
      if (container && container->tag == "tr" && container->parent) {
        item = container;
        container = container->parent;
      }
      if (!container) continue;
      entry.container = container;
      entry.entry = item;
      links_.push_back(std::move(entry));
    }
  }

  // A container's children in segments: text without links between entries (a volume name, a
  // "latest chapters" caption) starts a new segment.
  struct Segments {
    std::unordered_map<const DomNode*, int> ofChild;
    std::vector<std::string> headings;
  };

  const Segments& SegmentsOf(const DomNode* container) {
    auto [it, added] = segments_.try_emplace(container);
    if (!added) return it->second;
    Segments& segments = it->second;
    segments.headings.push_back(HeadingBefore(container));
    std::unordered_set<const DomNode*> entries;
    for (const Link& link : links_)
      if (link.container == container) entries.insert(link.entry);
    for (const DomNode* child : container->children) {
      if (entries.count(child)) {
        segments.ofChild[child] = static_cast<int>(segments.headings.size()) - 1;
        continue;
      }
      if (child->isText || IsInvisibleTag(child->tag)) continue;
      std::string text;
      AppendAllText(child, text);
      text = CollapseSpace(text);
      if (!text.empty()) segments.headings.push_back(text.substr(0, 200));
    }
    return segments;
  }

  // The caption just before a list: the nearest earlier sibling with text, of the container or
  // of its parent.
  static std::string HeadingBefore(const DomNode* container) {
    const DomNode* node = container;
    for (int level = 0; node && node->parent && level < 2; ++level, node = node->parent) {
      const auto& siblings = node->parent->children;
      auto at = std::find(siblings.begin(), siblings.end(), node);
      while (at != siblings.begin()) {
        const DomNode* before = *--at;
        if (before->isText || IsInvisibleTag(before->tag)) continue;
        std::string text;
        AppendAllText(before, text);
        text = CollapseSpace(text);
        if (text.empty()) continue;
        return text.size() <= 200 ? text : std::string();
      }
    }
    return {};
  }

  void BuildRuns() {
    std::map<std::pair<const DomNode*, int>, size_t> runOf;
    for (size_t i = 0; i < links_.size(); ++i) {
      const Link& link = links_[i];
      const Segments& segments = SegmentsOf(link.container);
      const auto found = segments.ofChild.find(link.entry);
      const int segment = found == segments.ofChild.end() ? 0 : found->second;
      const auto key = std::make_pair(link.container, segment);
      auto [it, added] = runOf.try_emplace(key, runs_.size());
      if (added) {
        LinkRun run;
        run.container = link.container;
        run.segment = segment;
        run.heading = segments.headings[segment];
        runs_.push_back(std::move(run));
      }
      runs_[it->second].links.push_back(i);
    }
    for (LinkRun& run : runs_) {
      std::unordered_map<UString, size_t> shapes;
      size_t chapterLike = 0, ofThisBook = 0;
      for (size_t i : run.links) {
        ++shapes[links_[i].shape];
        if (links_[i].chapterLike) ++chapterLike;
        if (links_[i].ofThisBook) ++ofThisBook;
      }
      // The list's own shape: the most common, ties going to the one with chapter titles.
      std::unordered_map<UString, size_t> weight;
      for (size_t i : run.links)
        weight[links_[i].shape] += 2 + (links_[i].chapterLike ? 1 : 0);
      size_t best = 0, bestWeight = 0;
      for (const auto& [shape, count] : shapes)
        if (weight[shape] > bestWeight || (weight[shape] == bestWeight && shape < run.shape)) {
          best = count;
          bestWeight = weight[shape];
          run.shape = shape;
        }
      // Shares count entries, not links, so a second link beside every chapter costs nothing.
      std::unordered_set<const DomNode*> entries;
      for (size_t i : run.links)
        entries.insert(links_[i].entry);
      const double n = static_cast<double>(entries.size());
      run.shapeShare = std::min(1.0, best / n);
      run.chapterShare = std::min(1.0, chapterLike / n);
      run.bookShare = std::min(1.0, ofThisBook / n);
      // Length counts, but less than looking like chapters of this book: a short book beats a
      // long list of other books.
      run.score =
          (1 + std::log2(n)) * (0.2 + run.shapeShare) * (1 + 2 * run.chapterShare + run.bookShare);
    }
  }

  // Volumes of one list: the same address shape in containers built alike.
  static bool SameList(const LinkRun& a, const LinkRun& b) {
    if (a.shape != b.shape) return false;
    if (a.container == b.container) return true;
    const DomNode* x = a.container;
    const DomNode* y = b.container;
    if (x->tag != y->tag) return false;
    if (x->Attribute("class") == y->Attribute("class") && !x->Attribute("class").empty())
      return true;
    return x->parent && y->parent && Signature(x->parent) == Signature(y->parent);
  }

  std::vector<const LinkRun*> SelectRuns() const {
    const LinkRun* best = &runs_.front();
    for (const LinkRun& run : runs_)
      if (run.score > best->score) best = &run;
    std::vector<const LinkRun*> chosen;
    for (const LinkRun& run : runs_) {
      if (&run == best) {
        chosen.push_back(&run);
        continue;
      }
      if (!SameList(run, *best) || HeadingSaysLatest(run.heading)) continue;
      chosen.push_back(&run);
    }
    // A box that repeats chapters of a longer run of the list is a copy, wherever it stands.
    std::vector<const LinkRun*> kept;
    for (const LinkRun* run : chosen) {
      std::unordered_set<UString> elsewhere;
      for (const LinkRun* other : chosen)
        if (other != run && other->links.size() > run->links.size())
          for (size_t i : other->links)
            elsewhere.insert(LowerAscii(links_[i].address));
      size_t repeated = 0;
      for (size_t i : run->links)
        if (elsewhere.count(LowerAscii(links_[i].address))) ++repeated;
      if (repeated * 5 >= run->links.size() * 4 && run != best) continue;
      kept.push_back(run);
    }
    return kept;
  }

  std::vector<FoundChapter> Chapters(const std::vector<const LinkRun*>& runs) const {
    std::vector<size_t> order;
    for (const LinkRun* run : runs)
      for (size_t i : run->links)
        // A second link beside each chapter (a date, a "free" mark) has a shape of its own.
        if (links_[i].shape == run->shape || links_[i].chapterLike) order.push_back(i);
    std::sort(order.begin(), order.end());
    // Links of another shape inside the list (back to the book page, an author page) are no
    // chapters unless their text says they are.
    std::unordered_map<UString, size_t> shapes;
    for (size_t i : order)
      ++shapes[links_[i].shape];
    size_t common = 0;
    for (const auto& [shape, count] : shapes)
      common = std::max(common, count);
    std::vector<FoundChapter> chapters;
    std::unordered_set<UString> seen;
    for (size_t i : order) {
      const Link& link = links_[i];
      if (common >= 5 && shapes[link.shape] * 10 < order.size() && !link.chapterLike) continue;
      if (!seen.insert(LowerAscii(link.address)).second) continue;
      chapters.push_back({link.address, link.title});
    }
    if (NewestFirst(chapters)) std::reverse(chapters.begin(), chapters.end());
    return chapters;
  }

  // Mobile contents pages often choose their page with a <select>: the option after the
  // selected one.
  UString NextPageOption() const {
    std::vector<const DomNode*> stack{dom_.Body()};
    while (!stack.empty()) {
      const DomNode* node = stack.back();
      stack.pop_back();
      if (node->isText) continue;
      if (node->tag != "select") {
        for (const DomNode* child : node->children)
          stack.push_back(child);
        continue;
      }
      std::vector<const DomNode*> options;
      for (const DomNode* child : node->children)
        if (child->Is("option")) options.push_back(child);
      for (size_t i = 0; i + 1 < options.size(); ++i) {
        const bool current = options[i]->HasAttribute("selected") ||
                             ResolveLink(url_, options[i]->Attribute("value")) == url_;
        if (!current) continue;
        UString next = ResolveLink(url_, options[i + 1]->Attribute("value"));
        if (!next.empty() && next != url_) return next;
      }
    }
    return {};
  }

  // By the book's number when the page's address has one ("/series/4417": other books live
  // in the same folder), else by the folder.
  bool BelongsToBook(const UString& address) const {
    if (bookNumber_.empty())
      return !folder_.empty() && address.size() > folder_.size() && address.starts_with(folder_);
    for (size_t at = address.find(bookNumber_); at != UString::npos;
         at = address.find(bookNumber_, at + 1)) {
      const size_t end = at + bookNumber_.size();
      if ((at == 0 || !IsDigit16(address[at - 1])) &&
          (end == address.size() || !IsDigit16(address[end])))
        return true;
    }
    return false;
  }

  const HtmlDom& dom_;
  UString url_;
  UString folder_;
  UString bookNumber_;
  std::vector<Link> links_;
  std::vector<LinkRun> runs_;
  std::unordered_map<const DomNode*, Segments> segments_;
};

// "第一百零五章" and "第105章" give 105, "Chapter 12" and "12. Return" give 12; -1 when the
// title names no number.
long ChapterNumber(UStringView title) {
  const UString lower = LowerAscii(title);
  size_t at = lower.find(u'第');
  if (at != UString::npos) {
    ++at;
  } else if (lower.starts_with(u"chapter")) {
    at = 7;
  } else if (lower.starts_with(u"ch.")) {
    at = 3;
  } else {
    at = 0;
  }
  while (at < lower.size() && lower[at] == u' ')
    ++at;
  if (at < lower.size() && IsDigit16(lower[at])) {
    long n = 0;
    for (; at < lower.size() && IsDigit16(lower[at]) && n < 100000000; ++at)
      n = n * 10 + (lower[at] >= u'０' ? lower[at] - u'０' : lower[at] - u'0');
    return n;
  }
  static constexpr UStringView kDigits = u"零一二三四五六七八九";
  long total = 0, section = 0, digit = 0;
  bool any = false;
  for (; at < lower.size(); ++at) {
    const char16_t c = lower[at];
    const size_t d = kDigits.find(c);
    if (d != UStringView::npos) {
      digit = static_cast<long>(d);
    } else if (c == u'〇') {
      digit = 0;
    } else if (c == u'两') {
      digit = 2;
    } else if (c == u'十') {
      section += (digit ? digit : 1) * 10;
      digit = 0;
    } else if (c == u'百') {
      section += digit * 100;
      digit = 0;
    } else if (c == u'千') {
      section += digit * 1000;
      digit = 0;
    } else if (c == u'万') {
      total += (section + digit) * 10000;
      section = digit = 0;
    } else {
      break;
    }
    any = true;
  }
  return any ? total + section + digit : -1;
}

// Lists that put the newest chapter first read backwards.
bool NewestFirst(const std::vector<FoundChapter>& chapters) {
  size_t up = 0, down = 0;
  long previous = -1;
  for (const FoundChapter& chapter : chapters) {
    const long n = ChapterNumber(chapter.title);
    if (n < 0) continue;
    if (previous >= 0) (n > previous ? up : n < previous ? down : up) += 1;
    previous = n;
  }
  return down >= 2 && down > up * 2;
}

}  // namespace

bool TitleLooksLikeChapter(UStringView title) {
  const UString lower = LowerAscii(title);
  const size_t di = lower.find(u'第');
  if (di != UString::npos) {
    size_t i = di + 1;
    while (i < lower.size() &&
           (lower[i] == u' ' || IsDigit16(lower[i]) || IsChineseNumeral(lower[i])))
      ++i;
    if (i > di + 1 && i < lower.size() &&
        UStringView(u"章节回卷集话部篇幕季").find(lower[i]) != UStringView::npos)
      return true;
  }
  for (UStringView word : {u"序章", u"序言", u"楔子", u"引子", u"尾声", u"番外", u"后记", u"终章",
                           u"prologue", u"epilogue", u"afterword", u"interlude"})
    if (lower.find(word) != UString::npos) return true;
  for (UStringView word : {u"chapter", u"ch.", u"ch ", u"episode", u"part ", u"book ", u"vol"})
    if (lower.starts_with(word)) return true;
  // "12. The Return", "12 归来"; a bare number is more often a page than a chapter
  size_t i = 0;
  while (i < lower.size() && IsDigit16(lower[i]))
    ++i;
  return i > 0 && i + 1 < lower.size() &&
         UStringView(u".、: -_").find(lower[i]) != UStringView::npos;
}

FoundChapterList FindChapterList(UStringView html, UStringView url) {
  const HtmlDom dom(TextToUtf8(html));
  return ListFinder(dom, url).Run();
}

}  // namespace bv
