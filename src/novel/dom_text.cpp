/*
 * Text measurement and classification helpers over the DomNode tree. UTF-8 counting that skips
 * white space (VisibleLength, CountCommas, CollapseSpace) feeds TextMeasure. Measure fills a
 * TextMeasure by recursing from one element, and MeasureAll fills one for every node of a page in
 * a single reverse pass over node indices. Tag lists and class/id substring tests give structural
 * hints, and ResolveLink turns an href into an absolute address without its fragment.
 */
#include "novel/dom_text.h"

#include <array>

#include "base/ascii_text.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

// Exact comparison only; the parser lower-cases tag names, so the lists hold lower-case names.
bool OneOf(std::string_view tag, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (tag == name) return true;
  return false;
}

// ASCII-only lowering: bytes above 0x7F pass through unchanged, so UTF-8 text is left intact.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Matches substrings, not whole words: "main-content" matches both "main" and "content", and
// "thread" matches "read".
bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

// Lowered class and id are joined by one space, so a node with neither yields " " of size 1, which
// callers treat as no hint.
std::string ClassAndId(const DomNode& node) {
  std::string names = Lower(node.Attribute("class"));
  names += ' ';
  names += Lower(node.Attribute("id"));
  return names;
}

// Length in bytes of the white space starting at `text[i]`, 0 when none.
size_t SpaceAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  // Each multi-byte check needs the whole sequence inside `text`; a sequence cut off at the end
  // counts as no space.
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0)
    return 2;  // no-break space
  if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      static_cast<unsigned char>(text[i + 2]) == 0x80)
    return 3;  // ideographic space
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0x8B ||
       static_cast<unsigned char>(text[i + 2]) == 0xAF))
    return 3;  // zero-width and narrow no-break space
  return 0;
}

// Recursive form of MeasureAll for one subtree. Text under any a ancestor counts as link text, and
// an invisible element is skipped together with everything below it.
void MeasureInto(const DomNode& node, bool inLink, TextMeasure& m) {
  if (node.isText) {
    const size_t n = VisibleLength(node.text);
    m.chars += n;
    if (inLink) m.linkChars += n;
    m.commas += CountCommas(node.text);
    return;
  }
  if (IsInvisibleTag(node.tag)) return;
  const bool link = node.tag == "a";
  if (link) ++m.links;
  for (const DomNode* child : node.children)
    MeasureInto(*child, inLink || link, m);
}

}  // namespace

// Both measuring passes drop these elements together with all their descendants.
bool IsInvisibleTag(std::string_view tag) {
  return OneOf(tag,
               {"script",   "style", "noscript", "template", "head", "title",  "meta",   "link",
                "iframe",   "frame", "object",   "embed",    "svg",  "canvas", "select", "option",
                "textarea", "input", "button",   "datalist", "map",  "audio",  "video"});
}

bool IsBlockTag(std::string_view tag) {
  return OneOf(tag, {"p",       "div",     "br",         "hr",   "li",      "ul",         "ol",
                     "dl",      "dd",      "dt",         "h1",   "h2",      "h3",         "h4",
                     "h5",      "h6",      "table",      "tr",   "td",      "th",         "tbody",
                     "thead",   "tfoot",   "blockquote", "pre",  "section", "article",    "main",
                     "header",  "footer",  "aside",      "nav",  "figure",  "figcaption", "form",
                     "center",  "address", "caption",    "body", "html",    "fieldset",   "details",
                     "summary", "dialog",  "menu"});
}

// Only the node's own attributes are checked, so a child of a hidden element is not reported
// hidden by this test.
bool IsHidden(const DomNode& node) {
  if (node.isText) return false;
  for (const auto& [name, value] : node.attributes) {
    if (name == "hidden") return true;
    if (name == "aria-hidden" && value == "true") return true;
    if (name == "style") {
      // Lower-casing and removing spaces lets "Display: None" match too; tabs and newlines are not
      // removed.
      std::string style = Lower(value);
      std::erase(style, ' ');
      if (style.find("display:none") != std::string::npos ||
          style.find("visibility:hidden") != std::string::npos)
        return true;
    }
  }
  return false;
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx) and not part of a space. For
// example, "é a" gives 2: é's lead byte counts, its second byte does not, and the space is
// skipped.
size_t VisibleLength(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    if (const size_t space = SpaceAt(utf8, i)) {
      i += space;
      continue;
    }
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++n;
    ++i;
  }
  return n;
}

std::string CollapseSpace(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool pendingSpace = false;
  for (size_t i = 0; i < utf8.size();) {
    if (const size_t space = SpaceAt(utf8, i)) {
      // A space is remembered only after some output and written only before the next non-space
      // byte. Leading and trailing runs therefore vanish: "  a   b " becomes "a b".
      pendingSpace = !out.empty();
      i += space;
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += utf8[i++];
  }
  return out;
}

size_t CountCommas(std::string_view utf8) {
  size_t n = 0;
  // Scans byte by byte. A three-byte mark is counted at its first byte, and its remaining bytes
  // match nothing, so each mark counts once.
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == ',') {
      ++n;
    } else if (static_cast<unsigned char>(utf8[i]) == 0xEF && i + 2 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) == 0xBC &&
               static_cast<unsigned char>(utf8[i + 2]) == 0x8C) {
      ++n;  // full-width comma
    } else if (static_cast<unsigned char>(utf8[i]) == 0xE3 && i + 2 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0x82 ||
                static_cast<unsigned char>(utf8[i + 2]) == 0x81)) {
      ++n;  // ideographic full stop and comma
    }
  }
  return n;
}

TextMeasure Measure(const DomNode& node) {
  TextMeasure m;
  MeasureInto(node, false, m);
  return m;
}

std::vector<TextMeasure> MeasureAll(const HtmlDom& dom) {
  std::vector<TextMeasure> all(dom.Size());
  // Nodes are visited from the highest index down. A parent always has a lower index than its
  // children, so every child has already added its totals into all[i] before node i is read. Node
  // i then adds its own totals into its parent.
  for (size_t i = dom.Size(); i-- > 0;) {
    const DomNode& node = dom.Node(i);
    TextMeasure& m = all[i];
    if (node.isText) {
      m.chars = VisibleLength(node.text);
      m.commas = CountCommas(node.text);
    } else if (IsInvisibleTag(node.tag)) {
      // The totals already summed from an invisible element's children are wiped and not passed
      // up, which hides its whole subtree.
      m = TextMeasure();
      continue;
    } else if (node.tag == "a") {
      // At this point m.chars holds all text below this link, so all of it becomes link text.
      // Nested links add up: a link holding one other link ends with links == 2.
      m.linkChars = m.chars;
      ++m.links;
    }
    // Only the root has no parent.
    if (!node.parent) continue;
    TextMeasure& up = all[node.parent->index];
    up.chars += m.chars;
    up.linkChars += m.linkChars;
    up.links += m.links;
    up.commas += m.commas;
  }
  return all;
}

int ClassWeight(const DomNode& node) {
  const std::string names = ClassAndId(node);
  // Both lists can match the same names and cancel out: "post-comments" gets +25 for "post" and
  // -25 for "comment", giving 0.
  if (names.size() <= 1) return 0;
  int weight = 0;
  if (ContainsAny(names,
                  {"comment",    "foot",    "banner",   "combx",  "contact",   "masthead",
                   "outbrain",   "promo",   "related",  "share",  "shoutbox",  "sidebar",
                   "skyscraper", "sponsor", "shopping", "widget", "recommend", "newsletter",
                   "subscribe",  "advert",  "caption",  "byline", "author",    "breadcrumb"}))
    weight -= 25;
  if (ContainsAny(names, {"article", "body", "content", "entry", "main", "post", "text", "blog",
                          "story", "chapter", "read"}))
    weight += 25;
  return weight;
}

bool LooksLikeFurniture(const DomNode& node) {
  const std::string_view role = node.Attribute("role");
  // A landmark role is enough on its own. Otherwise a furniture word must appear and no content
  // word may, so "comment-list" is furniture but "article-footer" is not.
  if (OneOf(role, {"menu", "menubar", "complementary", "navigation", "alert", "alertdialog",
                   "dialog", "banner", "contentinfo", "search"}))
    return true;
  const std::string names = ClassAndId(node);
  if (names.size() <= 1) return false;
  if (!ContainsAny(names, {"-ad-",       "ad-slot",    "ad-container", "adsbygoogle", "banner",
                           "breadcrumb", "combx",      "comment",      "community",   "disqus",
                           "footer",     "gdpr",       "menu",         "related",     "remark",
                           "replies",    "shoutbox",   "sidebar",      "skyscraper",  "social",
                           "share",      "sponsor",    "popup",        "newsletter",  "recommend",
                           "cookie",     "subscribe",  "promo",        "toolbar",     "navbar",
                           "tags",       "pagination", "pager"}))
    return false;
  return !ContainsAny(names, {"article", "body", "main", "content", "chapter", "story"});
}

UString ResolveLink(UStringView pageUrl, std::string_view href) {
  // Spaces are collapsed and trimmed first, so an href of " #top" still counts as fragment only.
  // Only the first 11 bytes are lowered, which is exactly the length of "javascript:".
  const std::string link = CollapseSpace(href);
  if (link.empty() || link[0] == '#') return {};
  const std::string lower = Lower(link.substr(0, 11));
  if (lower.starts_with("javascript:") || lower.starts_with("mailto:") ||
      lower.starts_with("tel:") || lower.starts_with("data:"))
    return {};
  UString resolved;
  if (link.starts_with("//")) {
    const size_t colon = pageUrl.find(u':');
    const UString scheme = colon == UStringView::npos || colon > 10
                               ? UString(u"http:")
                               : UString(pageUrl.substr(0, colon + 1));
    resolved = scheme + Utf8ToText(link);
  } else {
    resolved = abspath(pageUrl, Utf8ToText(link));
  }
  // The fragment is cut after resolving, so links that differ only by their #part give the same
  // address.
  const size_t hash = resolved.find(u'#');
  if (hash != UString::npos) resolved.resize(hash);
  return resolved;
}

}  // namespace bv
