// The page tree the finders read: implied and stray tags, raw text, references, hostile depth.
#include "novel/html_dom.h"

#include <gtest/gtest.h>

#include "novel/dom_text.h"

namespace bv {
namespace {

// "tag[attr=value](children)" with text in quotes; blank text is left out.
std::string Outline(const DomNode* node) {
  // Text that CollapseSpace reduces to nothing yields "", so white space between tags never shows
  // in an expected outline; other text is quoted as it stands, without collapsing.
  if (node->isText) return CollapseSpace(node->text).empty() ? "" : "\"" + node->text + "\"";
  std::string out = node->tag;
  // An attribute without a value prints as [name=], as "checked" does below.
  for (const auto& [name, value] : node->attributes)
    out += "[" + name + "=" + value + "]";
  std::string inner;
  for (const DomNode* child : node->children) {
    const std::string part = Outline(child);
    // Skipping empty parts keeps blank text children from adding stray separating spaces.
    if (part.empty()) continue;
    if (!inner.empty()) inner += " ";
    inner += part;
  }
  // A node with no visible children prints as its bare tag, such as "script" or "br", with no
  // empty parentheses.
  return inner.empty() ? out : out + "(" + inner + ")";
}

TEST(HtmlDom, BuildsTheTreeBrowsersBuild) {
  const struct {
    const char* html;
    const char* body;
  } cases[] = {
      {"<p>a<p>b", "body(p(\"a\") p(\"b\"))"},
      {"<p>a<div>b</div>", "body(p(\"a\") div(\"b\"))"},
      {"<ul><li>a<li>b<ul><li>c</ul><li>d</ul>",
       "body(ul(li(\"a\") li(\"b\" ul(li(\"c\"))) li(\"d\")))"},
      {"<dl><dt>x<dd>y<dd>z</dl>", "body(dl(dt(\"x\") dd(\"y\") dd(\"z\")))"},
      {"<table><tr><td>1<td>2<tr><td>3</table>",
       "body(table(tr(td(\"1\") td(\"2\")) tr(td(\"3\"))))"},
      {"<div><span>a</div>b", "body(div(span(\"a\")) \"b\")"},
      {"<b>x</i>y</b>z", "body(b(\"xy\") \"z\")"},
      {"<div><b>x</div>y", "body(div(b(\"x\")) \"y\")"},
      {"<a href=1>x<a href=2>y</a>", "body(a[href=1](\"x\") a[href=2](\"y\"))"},
      {"<p>0</p><script>if (a<b) { s = '</p>'; }</script><p>x", "body(p(\"0\") script p(\"x\"))"},
      {"<!DOCTYPE html><!-- <p>c</p> --><p>a</p><?php x ?>", "body(p(\"a\"))"},
      {"<p CLASS='x y' id=z data-a=\"1>2\" checked>a < b</P>",
       "body(p[class=x y][id=z][data-a=1>2][checked=](\"a < b\"))"},
      {"<a href=\"?a=1&amp;b=2\">&lt;&#20320;&#x597d;&amp&unknown;&#xZZ;</a>",
       "body(a[href=?a=1&b=2](\"<你好&&unknown;&#xZZ;\"))"},
      {"<br/>a</br>b<img src=x />", "body(br \"a\" br \"b\" img[src=x])"},
      {"<textarea><b>kept as text</b></textarea>", "body(textarea(\"<b>kept as text</b>\"))"},
      {"<p>open to the end", "body(p(\"open to the end\"))"},
  };
  // In the expectations a stray end tag such as </i> is dropped, so "x" and "y" join into one text
  // "xy"; script and textarea content stays raw text; unknown or malformed references like
  // &unknown; and &#xZZ; are kept as written.
  for (const auto& c : cases) {
    const HtmlDom dom(c.html);
    // Stops this test at the first case without a body, before Outline would follow a null
    // pointer.
    ASSERT_NE(dom.Body(), nullptr) << c.html;
    EXPECT_EQ(Outline(dom.Body()), c.body) << c.html;
  }
}

TEST(HtmlDom, HeadAndBodyAreFoundOrImplied) {
  // Content after </html> still lands in the body, and the head keeps its title and meta, with the
  // reference in the title decoded.
  const HtmlDom page(
      "<html><head><title>T &amp; U</title><meta charset=utf-8></head>"
      "<body class=b><p>x</p></body></html><p>after</p>");
  EXPECT_EQ(Outline(page.Head()), "head(title(\"T & U\") meta[charset=utf-8])");
  EXPECT_EQ(Outline(page.Body()), "body[class=b](p(\"x\") p(\"after\"))");
  // Markup without html, head or body tags still gets all three, the title placed in head and bare
  // text in body.
  const HtmlDom bare("<title>T</title>text");
  EXPECT_EQ(Outline(bare.Root()), "html(head(title(\"T\")) body(\"text\"))");
}

TEST(HtmlDom, HostileDepthStaysBounded) {
  std::string deep;
  for (int i = 0; i < 200000; ++i)
    deep += "<div><span>";
  deep += "end";
  const HtmlDom dom(deep);
  size_t depth = 0;
  // Follows the last child at each level from the body to a leaf, counting levels; the tree must
  // stay under 1000 deep yet still hold the text "end".
  for (const DomNode* node = dom.Body(); !node->children.empty(); node = node->children.back())
    ++depth;
  EXPECT_LT(depth, 1000u);
  std::string text;
  AppendAllText(dom.Body(), text);
  EXPECT_EQ(text, "end");
}

TEST(HtmlDom, LinksResolveAgainstThePage) {
  const struct {
    const char* href;
    const char16_t* resolved;
  } cases[] = {
      {"//read.h.net/9/1.html", u"https://read.h.net/9/1.html"},
      {"2.html#top", u"https://h/b/2.html"},
      {" /c/3.html ", u"https://h/c/3.html"},
      {"#top", u""},
      {"javascript:void(0)", u""},
      {"JavaScript:go()", u""},
      {"mailto:a@h", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextToUtf8(ResolveLink(u"https://h/b/1.html", c.href)), TextToUtf8(c.resolved))
        << c.href;
}

}  // namespace
}  // namespace bv
