/*
 * Finds a chapter's prose without a site rule. The HTML is parsed and every node measured once.
 * TextFinder then reads the page under up to four strictness settings, each trusting fewer hints,
 * and the longest result wins. Within one reading, the page's furniture is marked dropped and
 * non-inline elements are scored by their own unlinked text and commas. That score is spread to up
 * to five ancestors, the best container is chosen and widened to matching siblings, and it is
 * rendered to lines. Link-heavy lines at either end are then trimmed. The steps must run in this
 * order, because each one reads the flags or scores the previous step leaves.
 */
#include "novel/chapter_text_finder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "novel/dom_text.h"
#include "novel/html_dom.h"
#include "novel/next_page_link.h"
#include "novel/text_lines.h"

namespace bv {

namespace {

bool OneOf(std::string_view tag, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), tag) != names.end();
}

bool IsInlineTag(std::string_view tag) {
  return OneOf(tag, {"a",     "span", "b",     "strong", "em",     "i",    "u",    "font",
                     "small", "big",  "sub",   "sup",    "code",   "abbr", "cite", "q",
                     "mark",  "time", "label", "s",      "strike", "del",  "ins",  "tt",
                     "var",   "kbd",  "samp",  "nobr",   "bdi",    "bdo",  "dfn"});
}

// Paragraph-like elements give their score to the element around them; other elements that
// hold text themselves (a div of lines broken by <br>) are the container.
bool IsParagraphTag(std::string_view tag) {
  return OneOf(tag, {"p", "pre", "li", "dd", "dt", "blockquote", "h2", "h3", "h4", "h5", "h6",
                     "figcaption", "caption", "th", "address"});
}

// Starting score an element gets the first time it is credited. For example, a div starts at 5 and
// a heading at -5, before class weight and paragraph shares are added.
int TagBase(std::string_view tag) {
  if (tag == "div" || tag == "article" || tag == "section" || tag == "main") return 5;
  if (OneOf(tag, {"pre", "td", "blockquote"})) return 3;
  if (OneOf(tag, {"address", "ol", "ul", "dl", "dd", "dt", "li", "form"})) return -3;
  if (OneOf(tag, {"h1", "h2", "h3", "h4", "h5", "h6", "th"})) return -5;
  return 0;
}

bool AlwaysDroppedTag(std::string_view tag) {
  return IsInvisibleTag(tag) || OneOf(tag, {"nav", "aside", "footer", "h1"});
}

// Hints from class names are often wrong ("pagebuilder" is no pager): when the strict reading
// leaves almost nothing, the page is read again with fewer of them, as a reader would.
struct Strictness {
  bool dropFurniture = true;
  bool weighClasses = true;
  bool cleanBlocks = true;
};
// Each entry relaxes one more hint than the one before. FindChapterText stops at the first reading
// that yields kEnoughText visible characters.
constexpr Strictness kReadings[] = {
    {true, true, true}, {false, true, true}, {false, false, true}, {false, false, false}};
constexpr size_t kEnoughText = 500;

class TextFinder {
 public:
  TextFinder(const HtmlDom& dom, const std::vector<TextMeasure>& measures, UStringView url,
             const Strictness& strictness)
      : dom_(dom),
        url_(url),
        strictness_(strictness),
        measures_(measures),
        dropped_(dom.Size(), 0),
        score_(dom.Size(), 0.0),
        scored_(dom.Size(), 0) {}

  // ScoreParagraphs needs the dropped flags, and WithSiblings needs the topScore_ that
  // TopCandidate sets. The last Flush emits the pending line. Empty lines are erased only after
  // edge trimming, so the placeholders that cleaned link blocks leave still count as edge lines.
  UString Run() {
    if (!dom_.Body()) return {};
    MarkDropped();
    ScoreParagraphs();
    const DomNode* top = TopCandidate();
    if (!top) top = dom_.Body();
    std::vector<const DomNode*> parts = WithSiblings(top);
    for (const DomNode* part : parts)
      Render(*part, true);
    Flush();
    DropNavigationAtTheEdges();
    std::erase(lines_, std::string());
    return JoinLines(DropWatermarkLines(lines_));
  }

 private:
  bool Dropped(const DomNode& node) const { return dropped_[node.index] != 0; }

  // Only the root of a dropped subtree is flagged; its descendants are never pushed. Scoring and
  // rendering also stop at a flagged node, so the whole subtree is skipped. Structural tags are
  // exempt from the furniture test only.
  void MarkDropped() {
    std::vector<const DomNode*> stack{dom_.Body()};
    while (!stack.empty()) {
      const DomNode* node = stack.back();
      stack.pop_back();
      if (node->isText) continue;
      const bool structural = OneOf(node->tag, {"body", "html", "article", "main"});
      if (AlwaysDroppedTag(node->tag) || IsHidden(*node) ||
          (strictness_.dropFurniture && !structural && LooksLikeFurniture(*node))) {
        dropped_[node->index] = 1;
        continue;
      }
      for (const DomNode* child : node->children)
        stack.push_back(child);
    }
  }

  // Text of the element's own text children and of the inline elements inside it.
  void OwnText(const DomNode& node, std::string& text, size_t& linkChars, bool inLink) const {
    for (const DomNode* child : node.children) {
      if (child->isText) {
        text += child->text;
        if (inLink) linkChars += VisibleLength(child->text);
      } else if (!Dropped(*child) && IsInlineTag(child->tag)) {
        OwnText(*child, text, linkChars, inLink || child->tag == "a");
      }
    }
  }

  // The first credit starts the score at the tag base plus class weight and registers the node, so
  // candidates_ holds each scored node once.
  void AddScore(const DomNode* node, double amount) {
    if (!scored_[node->index]) {
      scored_[node->index] = 1;
      score_[node->index] =
          TagBase(node->tag) + (strictness_.weighClasses ? ClassWeight(*node) : 0);
      candidates_.push_back(node);
    }
    score_[node->index] += amount;
  }

  void ScoreParagraphs() {
    std::vector<const DomNode*> stack{dom_.Body()};
    std::string text;
    while (!stack.empty()) {
      const DomNode* node = stack.back();
      stack.pop_back();
      if (node->isText || Dropped(*node)) continue;
      for (const DomNode* child : node->children)
        stack.push_back(child);
      if (IsInlineTag(node->tag)) continue;
      text.clear();
      size_t linkChars = 0;
      OwnText(*node, text, linkChars, false);
      const size_t length = VisibleLength(text);
      // Short or mostly linked text is not prose. For example, 40 characters with 25 of them in
      // links is skipped, since 50 > 40.
      if (length < 25 || linkChars * 2 > length) continue;
      // The integer division caps the length share at 3. For example, 250 characters with 4 commas
      // give 1 + 4 + 2 = 7.
      const double amount =
          1.0 + static_cast<double>(CountCommas(text)) + std::min<double>(length / 100, 3.0);
      const DomNode* container = IsParagraphTag(node->tag) ? node->parent : node;
      for (int level = 0; container && level < 5; ++level, container = container->parent) {
        if (container->tag == "html") break;
        // The dividers are 1, 2, 6, 9 and 12 for levels 0 to 4. An amount of 7 gives 7, 3.5, about
        // 1.17, 0.78 and 0.58 up the chain.
        const double divider = level == 0 ? 1.0 : level == 1 ? 2.0 : level * 3.0;
        AddScore(container, amount / divider);
      }
    }
  }

  // Link density scales the score down; a density of 0.4 keeps 60% of it.
  double FinalScore(const DomNode* node) const {
    return score_[node->index] * (1.0 - measures_[node->index].LinkDensity());
  }

  // `best` starts at 0, so only positive final scores can win. A null result makes Run fall back
  // to the body.
  const DomNode* TopCandidate() {
    const DomNode* top = nullptr;
    double best = 0;
    for (const DomNode* node : candidates_) {
      const double s = FinalScore(node);
      final_.emplace_back(node, s);
      if (s > best) {
        best = s;
        top = node;
      }
    }
    if (!top) return nullptr;
    topScore_ = best;
    // Several strong candidates under one ancestor: the article is that ancestor.
    std::vector<const DomNode*> rivals;
    for (const auto& [node, s] : final_)
      if (node != top && s >= best * 0.75) rivals.push_back(node);
    if (rivals.size() >= 2) {
      // The top moves to the nearest ancestor below body that contains at least two rivals,
      // counting the ancestor itself if it is one.
      for (const DomNode* up = top->parent; up && up->tag != "body" && up->tag != "html";
           up = up->parent) {
        int inside = 0;
        for (const DomNode* rival : rivals)
          for (const DomNode* a = rival; a; a = a->parent)
            if (a == up) {
              ++inside;
              break;
            }
        if (inside >= 2) {
          top = up;
          break;
        }
      }
    }
    // Climb while the parent scores better: the text often sits in nested wrappers.
    double last = score_[top->index];
    // Ancestors that were never scored are passed over. Climbing stops at one scoring below a
    // third of the start. Each step compares with the previous scored ancestor, and the top moves
    // up whenever that ancestor is higher.
    const double floor = last / 3;
    for (const DomNode* up = top->parent; up && up->tag != "body" && up->tag != "html";
         up = up->parent) {
      if (!scored_[up->index]) continue;
      const double s = score_[up->index];
      if (s < floor) break;
      if (s > last) top = up;
      last = s;
    }
    // A lone child says nothing the parent does not.
    while (top->parent && top->parent->tag != "body" && top->parent->tag != "html" &&
           ElementChildren(*top->parent) == 1)
      top = top->parent;
    // The chosen node may be a wrapper with a higher raw score; raising topScore_ makes the
    // sibling threshold follow it.
    topScore_ = std::max(topScore_, score_[top->index]);
    return top;
  }

  static size_t ElementChildren(const DomNode& node) {
    size_t n = 0;
    for (const DomNode* child : node.children)
      if (!child->isText) ++n;
    return n;
  }

  std::vector<const DomNode*> WithSiblings(const DomNode* top) const {
    if (!top->parent || top->tag == "body") return {top};
    // With a top score of 80, the threshold is 16 and the same-class bonus is 16. A scored sibling
    // with the same class then needs only a final score of 0.
    const double threshold = std::max(10.0, topScore_ * 0.2);
    const std::string_view topClass = top->Attribute("class");
    std::vector<const DomNode*> parts;
    for (const DomNode* sibling : top->parent->children) {
      if (sibling == top) {
        parts.push_back(sibling);
        continue;
      }
      if (sibling->isText || Dropped(*sibling)) continue;
      double bonus = 0;
      if (!topClass.empty() && sibling->Attribute("class") == topClass) bonus = topScore_ * 0.2;
      if (scored_[sibling->index] && FinalScore(sibling) + bonus >= threshold) {
        parts.push_back(sibling);
        continue;
      }
      // A paragraph too weak to be a candidate is still kept if it has more than 80 characters and
      // link density below 0.25. A short paragraph with no links and at least one comma is also
      // kept.
      if (sibling->tag == "p") {
        const TextMeasure& m = measures_[sibling->index];
        if ((m.chars > 80 && m.LinkDensity() < 0.25) ||
            (m.chars > 0 && m.linkChars == 0 && m.chars < 80 && m.commas > 0))
          parts.push_back(sibling);
      }
    }
    return parts;
  }

  // Blocks inside the text that look like lists of links, share bars or empty frames.
  bool ShouldClean(const DomNode& node) const {
    // The checks run in order. A negative class weight always cleans, and ten or more commas then
    // protect the block from the link tests. For example, 150 characters with density 0.3 under
    // weight 25 are cleaned.
    if (!OneOf(node.tag,
               {"div", "section", "ul", "ol", "dl", "table", "form", "figure", "header", "center"}))
      return false;
    const int weight = ClassWeight(node);
    if (weight < 0) return true;
    const TextMeasure& m = measures_[node.index];
    if (m.commas >= 10) return false;
    if (m.chars < 25 && m.links > 0) return true;
    const double density = m.LinkDensity();
    if (weight < 25 && density > 0.2 && m.chars < 200) return true;
    if (density > 0.5) return true;
    return false;
  }

  // `root` keeps a chosen part from being cleaned away itself; only blocks inside it are tested.
  void Render(const DomNode& node, bool root) {
    if (node.isText) {
      line_ += node.text;
      if (linkDepth_ > 0) lineLinkChars_ += VisibleLength(node.text);
      return;
    }
    if (Dropped(node)) return;
    if (!root && strictness_.cleanBlocks && ShouldClean(node)) {
      // An empty line in its place: a footer beyond a dropped link bar is still at the edge.
      if (measures_[node.index].links > 0) {
        Flush();
        AddLine({}, 0, true);
      }
      return;
    }
    if (node.tag == "br") {
      Flush();
      return;
    }
    if (node.tag == "img") {
      Flush();
      const std::string_view src = node.Attribute("src");
      const UString absolute = ResolveLink(url_, src);
      // Sources that resolve to nothing, and inline data: sources, produce no line.
      if (!absolute.empty() && !src.starts_with("data:"))
        AddLine("[img=" + std::string(src) + "]" + TextToUtf8(absolute) + "[/img]", 0, false);
      return;
    }
    // Any tag outside the inline list is treated as a block, so unknown tags also break lines.
    const bool block = IsBlockTag(node.tag) || !IsInlineTag(node.tag);
    const bool link = node.tag == "a";
    if (block) Flush();
    // linkDepth_ counts nested anchors, so text rendered while it is positive adds to the line's
    // link characters.
    linkDepth_ += link;
    for (const DomNode* child : node.children)
      Render(*child, false);
    linkDepth_ -= link;
    if (block) Flush();
  }

  // A line counts as mostly links when link characters are at least half. For example, 20
  // characters with 10 linked is mostly links, with 10 unlinked.
  void Flush() {
    std::string line = CollapseSpace(line_);
    line_.clear();
    const size_t linkChars = lineLinkChars_;
    lineLinkChars_ = 0;
    if (line.empty()) return;
    const size_t chars = VisibleLength(line);
    // min keeps the subtraction from wrapping if link characters counted before space collapsing
    // exceed the collapsed length.
    AddLine(std::move(line), chars - std::min(chars, linkChars),
            chars > 0 && linkChars * 2 >= chars);
  }

  void AddLine(std::string line, size_t unlinkedChars, bool mostlyLinks) {
    lines_.push_back(std::move(line));
    lineChars_.push_back(unlinkedChars);
    lineIsLinks_.push_back(mostlyLinks);
  }

  // Links before and after the text ("previous / contents / next", a site menu) and the short
  // lines beyond them (a footer) are the page's, not the chapter's. A block of few short lines
  // is looked at from each end, up to the last line that is mostly links; real prose ends it.
  void DropNavigationAtTheEdges() {
    constexpr size_t kEdgeLines = 4;
    constexpr size_t kProseChars = 50;
    // Up to four lines are scanned from one end. The cut reaches the last mostly-link line seen,
    // and a line with 50 or more unlinked characters stops the scan. For example, [links, short
    // byline, links, prose] cuts 3.
    const auto edgeEnd = [&](auto at) {
      size_t cut = 0;
      for (size_t n = 0; n < kEdgeLines && n < lines_.size(); ++n) {
        const size_t i = at(n);
        if (lineIsLinks_[i])
          cut = n + 1;
        else if (lineChars_[i] >= kProseChars)
          break;
      }
      return cut;
    };
    const size_t front = edgeEnd([](size_t n) { return n; });
    const size_t back = edgeEnd([&](size_t n) { return lines_.size() - 1 - n; });
    if (front + back >= lines_.size()) return;  // all of it looks like navigation: keep it all
    // All three vectors are trimmed alike so they stay index-aligned.
    const auto trim = [&](auto& v) {
      v.erase(v.end() - static_cast<std::ptrdiff_t>(back), v.end());
      v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(front));
    };
    trim(lines_);
    trim(lineChars_);
    trim(lineIsLinks_);
  }

  const HtmlDom& dom_;
  UString url_;
  Strictness strictness_;
  const std::vector<TextMeasure>& measures_;
  // The dropped, score and scored flags are indexed by DomNode::index and sized to the whole DOM.
  std::vector<char> dropped_;
  std::vector<double> score_;
  std::vector<char> scored_;
  std::vector<const DomNode*> candidates_;
  std::vector<std::pair<const DomNode*, double>> final_;
  double topScore_ = 0;
  std::string line_;
  size_t lineLinkChars_ = 0;
  int linkDepth_ = 0;
  std::vector<std::string> lines_;
  // Per line: mostly link text, and its characters outside links.
  std::vector<char> lineIsLinks_;
  std::vector<size_t> lineChars_;
};

}  // namespace

// Measures are computed once and shared by every reading. A reading's text replaces the kept one
// when it is longer, or while nothing has been kept. The next-page link comes from the page's
// links, independent of the readings.
FoundChapterText FindChapterText(UStringView html, UStringView url) {
  const HtmlDom dom(TextToUtf8(html));
  FoundChapterText found;
  const std::vector<TextMeasure> measures = MeasureAll(dom);
  size_t longest = 0;
  for (const Strictness& strictness : kReadings) {
    UString text = TextFinder(dom, measures, url, strictness).Run();
    const size_t length = VisibleLength(TextToUtf8(text));
    if (length > longest || found.text.empty()) {
      longest = length;
      found.text = std::move(text);
    }
    if (longest >= kEnoughText) break;
  }
  found.nextPage = FindNextPageLink(CollectLinks(dom, url), url, false);
  return found;
}

}  // namespace bv
