/*
 * Builds a DomNode tree from HTML in one forward scan. Parse splits the input at each '<', passing
 * text to Text and markup to Markup, which reads the tag and its attributes and then calls Start
 * or End. Start and End keep a stack of open elements with a count per name, and apply
 * browser-like implied closings, head and body placement, and a nesting cap. Nodes live in
 * HtmlDom's deque; growing a deque at its end never moves existing elements, so node pointers and
 * the string_view keys into tag names stay valid.
 */
#include "novel/html_dom.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

#include "novel/html_entities.h"

namespace bv {

namespace {

// Exact match against lower-case names.
bool OneOf(std::string_view tag, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), tag) != names.end();
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `word` must be lower case. The only caller passes `at` just past a found "</", so `at` never
// exceeds text.size() and the subtraction cannot wrap.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (LowerAscii(text[at + i]) != word[i]) return false;
  return true;
}

// These never get children: Markup pops them right after Start.
bool IsVoid(std::string_view tag) {
  return OneOf(tag, {"br", "img", "hr", "meta", "link", "input", "area", "base", "col", "embed",
                     "param", "source", "track", "wbr", "keygen"});
}

// Elements whose content is text up to their own end tag, never markup.
bool IsRawText(std::string_view tag) {
  return OneOf(tag, {"script", "style", "textarea", "title", "xmp", "noembed", "noframes", "iframe",
                     "plaintext", "noscript"});
}

// Before body exists these go into head; any other start tag implies body.
bool BelongsInHead(std::string_view tag) {
  return OneOf(tag, {"title", "meta", "link", "base", "script", "style", "noscript"});
}

// Opening these closes an open paragraph.
bool ClosesParagraph(std::string_view tag) {
  return OneOf(
      tag,
      {"address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
       "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "form",    "h1",
       "h2",      "h3",      "h4",       "h5",         "h6",     "header",  "hgroup",  "hr",
       "main",    "menu",    "nav",      "ol",         "p",      "pre",     "section", "summary",
       "table",   "ul",      "li",       "dd",         "dt"});
}

// The end-tag search stops at these, so an end tag cannot close an element outside them.
bool IsScopeBoundary(std::string_view tag) {
  return OneOf(tag, {"html", "body", "table", "td", "th", "caption", "template", "button", "object",
                     "marquee", "applet"});
}

// An end tag for one of these may close only through other formatting elements.
bool IsFormatting(std::string_view tag) {
  return OneOf(tag, {"a",    "b",     "big",    "code",   "em", "font", "i",    "nobr",
                     "s",    "small", "strike", "strong", "tt", "u",    "span", "label",
                     "abbr", "cite",  "sub",    "sup",    "q",  "mark", "time"});
}

// Stack size, root included, at which new elements stop being pushed.
constexpr size_t kMaxDepth = 400;

// Writes straight into the HtmlDom fields it is given by reference. The root sits at the bottom of
// the stack for the builder's whole life and is never popped, since every pop loop stops at index
// 1 or PopTo(1).
class TreeBuilder {
 public:
  TreeBuilder(std::deque<DomNode>& nodes, DomNode*& root, DomNode*& head, DomNode*& body)
      : nodes_(nodes), head_(head), body_(body) {
    root = root_ = NewElement("html", nullptr);
    Push(root_);
  }

  void Parse(std::string_view html) {
    size_t at = 0;
    // Each round consumes the text before the next '<' and then the markup at it. Markup always
    // returns a position past lt, so the loop always advances.
    while (at < html.size()) {
      const size_t lt = html.find('<', at);
      if (lt == std::string_view::npos) {
        Text(html.substr(at));
        break;
      }
      if (lt > at) Text(html.substr(at, lt - at));
      at = Markup(html, lt);
    }
  }

 private:
  // An element's index is its deque position. Its parent was created before it, so the parent's
  // index is lower, which MeasureAll relies on.
  DomNode* NewElement(std::string tag, DomNode* parent) {
    DomNode& node = nodes_.emplace_back();
    node.index = nodes_.size() - 1;
    node.tag = std::move(tag);
    node.parent = parent;
    if (parent) parent->children.push_back(&node);
    return &node;
  }

  DomNode* Current() const { return stack_.back(); }

  // The open elements, with a count per name so that looking for an open one costs nothing
  // when there is none (a page nested hundreds deep would otherwise be scanned at every tag).
  void Push(DomNode* node) {
    stack_.push_back(node);
    // The key is a view into this node's tag, which never changes afterwards and stays in the
    // deque, so the key remains valid after the node is popped.
    ++open_[node->tag];
  }
  void PopTo(size_t size) {
    while (stack_.size() > size) {
      --open_[stack_.back()->tag];
      stack_.pop_back();
    }
  }
  // Counts stay in the map at zero after pops, hence the > 0 test.
  bool AnyOpen(std::initializer_list<std::string_view> tags) const {
    for (std::string_view tag : tags) {
      const auto it = open_.find(tag);
      if (it != open_.end() && it->second > 0) return true;
    }
    return false;
  }

  void EnsureBody() {
    if (body_) return;
    // Drops head, or anything else, back to the root before adding body, so body is always a
    // direct child of root.
    PopTo(1);
    body_ = NewElement("body", root_);
    Push(body_);
  }

  void Text(std::string_view raw) {
    // White space alone never forces a body, so indentation between head tags stays where it is.
    const bool blank = std::all_of(raw.begin(), raw.end(), IsSpace);
    if (!blank && Current() == root_) EnsureBody();
    if (!blank && Current() == head_) {
      PopTo(stack_.size() - 1);
      EnsureBody();
    }
    DomNode* parent = Current();
    // Adjacent pieces merge into one node. For example, "a < b" arrives as "a ", "<" (the lone '<'
    // from Markup) and " b", and ends as one text node "a < b".
    if (!parent->children.empty() && parent->children.back()->isText) {
      AppendDecodedHtml(raw, parent->children.back()->text);
      return;
    }
    DomNode& node = nodes_.emplace_back();
    node.index = nodes_.size() - 1;
    node.isText = true;
    AppendDecodedHtml(raw, node.text);
    node.parent = parent;
    parent->children.push_back(&node);
  }

  // Reads the markup at html[lt] == '<' and returns where the text after it begins.
  size_t Markup(std::string_view html, size_t lt) {
    // An unterminated comment swallows the rest of the page.
    if (html.compare(lt, 4, "<!--") == 0) {
      const size_t end = html.find("-->", lt + 4);
      return end == std::string_view::npos ? html.size() : end + 3;
    }
    const size_t next = lt + 1;
    // Doctypes, other <! declarations and <? instructions are skipped whole, up to the next '>'.
    if (next < html.size() && (html[next] == '!' || html[next] == '?')) {
      const size_t end = html.find('>', next);
      return end == std::string_view::npos ? html.size() : end + 1;
    }
    const bool closing = next < html.size() && html[next] == '/';
    const size_t nameStart = closing ? next + 1 : next;
    // A '<' not followed by a letter, or by '/' and a letter, is plain text.
    if (nameStart >= html.size() || !IsLetter(html[nameStart])) {
      Text(html.substr(lt, 1));
      return next;
    }
    size_t i = nameStart;
    std::string tag;
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '>' && html[i] != '/')
      tag += LowerAscii(html[i++]);
    std::vector<std::pair<std::string, std::string>> attributes;
    bool selfClosing = false;
    i = ReadAttributes(html, i, attributes, selfClosing);
    // End tags read and discard their attributes so that the scan resumes after their '>'.
    if (closing) {
      End(tag);
      return i;
    }
    DomNode* element = Start(std::move(tag), std::move(attributes));
    if (IsVoid(element->tag) || selfClosing) {
      // When the depth cap left the element unpushed it is not Current(), and there is nothing to
      // pop; the same holds for raw text below.
      if (Current() == element) PopTo(stack_.size() - 1);
      return i;
    }
    if (IsRawText(element->tag)) {
      size_t close = i;
      // Looks for "</" followed by the element's own name in any case. Other end tags inside, such
      // as "</b>" in a title, remain text.
      while ((close = html.find("</", close)) != std::string_view::npos &&
             !StartsWithNoCase(html, close + 2, element->tag))
        close += 2;
      const size_t end = close == std::string_view::npos ? html.size() : close;
      // Scripts and styles are never read; keep the text of the others.
      if (element->tag != "script" && element->tag != "style" && end > i) {
        DomNode& text = nodes_.emplace_back();
        text.index = nodes_.size() - 1;
        text.isText = true;
        AppendDecodedHtml(html.substr(i, end - i), text.text);
        text.parent = element;
        element->children.push_back(&text);
      }
      if (Current() == element) PopTo(stack_.size() - 1);
      // Without a matching end tag, the rest of the page was the element's content.
      if (close == std::string_view::npos) return html.size();
      const size_t gt = html.find('>', close);
      return gt == std::string_view::npos ? html.size() : gt + 1;
    }
    return i;
  }

  // Returns the position after the tag's '>', or html.size() when there is none. A "/>" sets
  // selfClosing; a '/' not before '>' is skipped and clears it.
  static size_t ReadAttributes(std::string_view html, size_t i,
                               std::vector<std::pair<std::string, std::string>>& attributes,
                               bool& selfClosing) {
    while (i < html.size()) {
      while (i < html.size() && IsSpace(html[i]))
        ++i;
      if (i >= html.size()) break;
      if (html[i] == '>') return i + 1;
      if (html[i] == '/') {
        selfClosing = i + 1 < html.size() && html[i + 1] == '>';
        ++i;
        continue;
      }
      std::string name;
      while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' &&
             !(html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>'))
        name += LowerAscii(html[i++]);
      while (i < html.size() && IsSpace(html[i]))
        ++i;
      std::string value;
      // Quoted values run to the matching quote and may hold '>' or spaces, while unquoted ones
      // stop at a space or '>'. Both are entity-decoded.
      if (i < html.size() && html[i] == '=') {
        ++i;
        while (i < html.size() && IsSpace(html[i]))
          ++i;
        if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
          const char quote = html[i++];
          const size_t end = html.find(quote, i);
          const size_t stop = end == std::string_view::npos ? html.size() : end;
          AppendDecodedHtml(html.substr(i, stop - i), value);
          i = stop == html.size() ? stop : stop + 1;
        } else {
          const size_t start = i;
          while (i < html.size() && !IsSpace(html[i]) && html[i] != '>')
            ++i;
          AppendDecodedHtml(html.substr(start, i - start), value);
        }
      }
      // The first of duplicate attributes wins. A nameless one, left by a stray '=', is dropped.
      if (!name.empty() &&
          std::none_of(attributes.begin(), attributes.end(),
                       [&](const auto& attribute) { return attribute.first == name; }))
        attributes.emplace_back(std::move(name), std::move(value));
    }
    return i;
  }

  // Pops up to and including the open `tag` when it is found before any of `stops`.
  bool CloseOpen(std::initializer_list<std::string_view> tags,
                 std::initializer_list<std::string_view> stops) {
    // When no such tag is open, AnyOpen answers without walking the stack.
    if (!AnyOpen(tags)) return false;
    // Walks from the top down to index 1, never reaching the root. For example, "<p>a<div>" finds
    // the p and pops it, so the div becomes its sibling.
    for (size_t i = stack_.size(); i-- > 1;) {
      const std::string& open = stack_[i]->tag;
      if (OneOf(open, tags)) {
        PopTo(i);
        return true;
      }
      if (OneOf(open, stops) || open == "body" || open == "html") return false;
    }
    return false;
  }

  DomNode* Start(std::string tag, std::vector<std::pair<std::string, std::string>> attributes) {
    // Repeated html, head and body tags add no node. Attributes on html, on a later body and on
    // any head tag are dropped.
    if (tag == "html") return Current();
    if (tag == "head") {
      if (!head_ && !body_) {
        head_ = NewElement("head", root_);
        PopTo(1);
        Push(head_);
      }
      return Current();
    }
    if (tag == "body") {
      if (!body_) {
        PopTo(1);
        body_ = NewElement("body", root_);
        body_->attributes = std::move(attributes);
        Push(body_);
      }
      return Current();
    }
    // Head-only tags seen before body go into head, which is created on first need. Any other
    // start tag, or any tag while head is current, leaves head and implies body.
    if (!body_ && BelongsInHead(tag) && (Current() == root_ || Current() == head_)) {
      if (!head_) head_ = NewElement("head", root_);
      if (Current() != head_) Push(head_);
    } else if (!body_ || Current() == head_) {
      if (Current() == head_) PopTo(stack_.size() - 1);
      EnsureBody();
    }
    // Implied closings run before the new element is attached, so "<li>a<li>b" gives two li
    // elements under the same parent.
    if (ClosesParagraph(tag)) CloseOpen({"p"}, {"table", "td", "th", "button", "caption"});
    if (tag == "li") {
      CloseOpen({"li"}, {"ul", "ol", "table", "td", "th", "dl", "menu"});
    } else if (tag == "dd" || tag == "dt") {
      CloseOpen({"dd", "dt"}, {"dl", "table", "td", "th", "ul", "ol"});
    } else if (tag == "tr") {
      CloseOpen({"tr"}, {"table", "tbody", "thead", "tfoot"});
    } else if (tag == "td" || tag == "th") {
      CloseOpen({"td", "th"}, {"tr", "table"});
    } else if (OneOf(tag, {"tbody", "thead", "tfoot"})) {
      CloseOpen({"tbody", "thead", "tfoot"}, {"table"});
    } else if (tag == "option") {
      CloseOpen({"option"}, {"select", "datalist"});
    } else if (tag == "a") {
      CloseOpen({"a"}, {"table", "td", "th", "div", "li", "p"});
    } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6' &&
               OneOf(Current()->tag, {"h1", "h2", "h3", "h4", "h5", "h6"})) {
      PopTo(stack_.size() - 1);
    }
    DomNode* element = NewElement(std::move(tag), Current());
    element->attributes = std::move(attributes);
    // Deeper than any real page: what follows becomes siblings, so that walking the tree
    // recursively stays safe on hostile input.
    if (stack_.size() < kMaxDepth) Push(element);
    return element;
  }

  void End(const std::string& tag) {
    // </html> and </body> are ignored so later content stays in body. </br> is treated as <br>,
    // and a </p> without an open p adds nothing.
    if (tag == "html" || tag == "body" || tag == "br" || tag == "p") {
      if (tag == "br") {
        const DomNode* br = Start("br", {});
        if (Current() == br) PopTo(stack_.size() - 1);
      }
      if (tag == "p") CloseOpen({"p"}, {"table", "td", "th", "button", "caption"});
      return;
    }
    if (tag == "head") {
      // Head is closed only while it is the current element.
      if (Current() == head_) PopTo(stack_.size() - 1);
      return;
    }
    // An inline end tag does not close blocks around it; a block end tag stops at tables.
    if (!AnyOpen({tag})) return;
    // In "<div><table><td></div>" the td stops the scan, so the div stays open. In "<b><div></b>"
    // the non-formatting div stops the </b>.
    for (size_t i = stack_.size(); i-- > 1;) {
      const std::string& open = stack_[i]->tag;
      if (open == tag) {
        PopTo(i);
        return;
      }
      if (IsScopeBoundary(open)) return;
      if (IsFormatting(tag) && !IsFormatting(open)) return;
    }
  }

  std::deque<DomNode>& nodes_;
  // A copy of the root pointer; the caller's root reference is set once, in the constructor.
  DomNode* root_ = nullptr;
  DomNode*& head_;
  DomNode*& body_;
  std::vector<DomNode*> stack_;
  // Open-element count per tag name, keyed by views into the nodes' own tag strings.
  std::unordered_map<std::string_view, int> open_;
};

}  // namespace

// Returns the first match, as a view into the node's own storage.
std::string_view DomNode::Attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return {};
}

bool DomNode::HasAttribute(std::string_view name) const {
  for (const auto& attribute : attributes)
    if (attribute.first == name) return true;
  return false;
}

HtmlDom::HtmlDom(std::string_view utf8) {
  TreeBuilder builder(nodes_, root_, head_, body_);
  builder.Parse(utf8);
  // An empty page, or one with only head content, never creates body, so body_ falls back to root
  // and Body() is never null.
  if (!body_) body_ = root_;
}

// Pieces are joined without separators: "<p>a</p><p>b</p>" gives "ab". Recursion depth follows
// tree depth, which the builder caps.
void AppendAllText(const DomNode* node, std::string& out) {
  if (node->isText) {
    out += node->text;
    return;
  }
  for (const DomNode* child : node->children)
    AppendAllText(child, out);
}

}  // namespace bv
