// The chapter-text finder on hand-made chapter pages, each with its expected text written by
// hand, and on the small cases that decide what counts as text.
#include "novel/chapter_text_finder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "finder_scores.h"
#include "fixture.h"

namespace bv {
namespace {

using testing::ReadFixture;
using testing::ReadLines;

std::vector<std::string> Paragraphs(UStringView text) {
  std::vector<std::string> lines;
  std::string all = TextToUtf8(text);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find("\r\n", start);
    if (end == std::string::npos) end = all.size();
    if (end > start) lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

struct TextCase {
  const char* name;
  const char16_t* url;
  const char16_t* nextPage;
};

constexpr TextCase kTexts[] = {
    // lines broken by <br>, indented with no-break spaces, a site address inside the text
    {"chapter_br_zh", u"http://www.example-novel.com/12_345/100001.html", u""},
    // <p> paragraphs, a picture, a watermark paragraph, readers' comments below
    {"chapter_p_en", u"https://www.example-webnovel.org/novel/iron-tide/chapter-1", u""},
    // first page of a chapter split in two, "continue on the next page" at its end
    {"chapter_split_1", u"http://m.example-novel.com/12_345/100010.html",
     u"http://m.example-novel.com/12_345/100010_2.html"},
};

TEST(FindChapterText, FindsTheTextOfEveryLayout) {
  std::printf("%-16s %9s %7s %6s %11s\n", "page", "precision", "recall", "F1", "paragraphs");
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string("finder/") + c.name;
    const FoundChapterText found = FindChapterText(ReadFixture(base + ".html"), c.url);
    const std::vector<std::string> expected =
        ReadLines(std::string(BV_TEST_DATA_DIR) + "/novel/" + base + ".expected.txt");
    std::string expectedText;
    for (const std::string& line : expected)
      expectedText += line + "\n";
    const testing::Score score =
        testing::BagScore(testing::Tokens(found.text), testing::Tokens(Utf8ToText(expectedText)));
    const std::vector<std::string> paragraphs = Paragraphs(found.text);
    const testing::Score exact = testing::BagScore(paragraphs, expected);
    std::printf("%-16s %9.3f %7.3f %6.3f %5zu of %zu\n", c.name, score.precision, score.recall,
                score.F1(), static_cast<size_t>(exact.recall * expected.size() + 0.5),
                expected.size());
    EXPECT_GE(score.F1(), 0.95);
    EXPECT_EQ(paragraphs, expected);
    EXPECT_EQ(TextToUtf8(found.nextPage), TextToUtf8(c.nextPage));
  }
}

// "下一页" that leads to the next chapter, not to a second part of this one, is no next page.
TEST(FindChapterText, NextPageMustContinueTheChapterAddress) {
  const UString prose =
      u"<p>他推开门，屋里没有人，桌上的茶还是热的，窗外的雨下得正紧，远处有人在喊他的名字。</p>";
  const struct {
    const char16_t* page;
    const char16_t* link;
    const char16_t* next;
  } cases[] = {
      {u"http://h/b/5.html", u"<a href='5_2.html'>下一页</a>", u"http://h/b/5_2.html"},
      {u"http://h/b/5_2.html", u"<a href='5_3.html'>下一页</a>", u"http://h/b/5_3.html"},
      {u"http://h/b/5.html", u"<a href='6.html'>下一页</a>", u""},
      {u"http://h/b/5.html", u"<a href='5_2.html'>下一章</a>", u""},
      {u"http://h/b/5.html", u"<a href='/b/5.html?page=2'>Next page</a>",
       u"http://h/b/5.html?page=2"},
      {u"http://h/b/5.html", u"<a href='5/2'>›</a>", u"http://h/b/5/2"},
      {u"http://h/n/chapter-1", u"<a href='chapter-2'>Next</a>", u""},
      {u"http://h/n/chapter-1", u"<a href='chapter-12'>Next</a>", u""},
      {u"http://h/n/chapter-1", u"<a href='chapter-1-2'>Next</a>", u"http://h/n/chapter-1-2"},
  };
  for (const auto& c : cases) {
    const UString page =
        u"<html><body><div>" + prose + prose + u"</div>" + c.link + u"</body></html>";
    EXPECT_EQ(TextToUtf8(FindChapterText(page, c.page).nextPage), TextToUtf8(c.next))
        << TextToUtf8(c.page) << " " << TextToUtf8(c.link);
  }
}

// A short chapter page: the text is too short for the strict reading to be trusted alone, so
// the links and the site's line around it must go by themselves.
TEST(FindChapterText, DropsNavigationAroundTheTextOfShortPages) {
  const std::string prose =
      "<p>笑城走山舟石答说笑洞下山看石林说西城。</p>\n"
      "<p>门马看石剑灯花洞门来舟石林说花听海行看。</p>\n"
      "<p>雪猴天花洞风王仙南答天地城门王去石剑月西。</p>\n";
  const std::string text =
      "笑城走山舟石答说笑洞下山看石林说西城。\r\n门马看石剑灯花洞门来舟石林说花听海行看。\r\n"
      "雪猴天花洞风王仙南答天地城门王去石剑月西。";
  const std::string top =
      "<div class=\"nav\"><a href=\"/\">首页</a> | <a href=\"/s\">搜索</a></div>\n";
  const std::string heading = "<div class=\"bookname\"><h1>第1章 星海之一</h1></div>\n";
  const std::string links =
      "<div class=\"bottem\"><a href=\"/b/\">目录</a> <a href=\"/b/2.html\">下一章</a></div>\n";
  const std::string footer = "<div class=\"footer\">演示小说站 · 本站内容仅供测试</div>\n";
  const struct {
    const char* name;
    std::string body;
    std::string text;
  } cases[] = {
      {"classed blocks", top + heading + "<div id=\"content\">" + prose + "</div>" + links + footer,
       text},
      {"plain blocks",
       "<div><a href=\"/\">首页</a> | <a href=\"/s\">搜索</a></div><div>" + prose +
           "</div><div><a href=\"/b/1.html\">上一章</a> <a href=\"/b/\">目录</a> "
           "<a href=\"/b/3.html\">下一章</a></div><div>演示小说站 · 本站内容仅供测试</div>",
       text},
      {"lines in the body",
       "<a href=\"/b/\">目录</a><br>" + prose + "<a href=\"/b/3.html\">下一章</a>", text},
      // A line with a link inside the text stays: only the edges are navigation.
      {"link inside",
       "<div>" + prose + "<p>他说：<a href=\"/w\">石猴</a>不见了，众猴四处去寻。</p>" + prose +
           "</div>" + links,
       text + "\r\n他说：石猴不见了，众猴四处去寻。\r\n" + text},
  };
  for (const auto& c : cases) {
    const UString page =
        Utf8ToText("<html><head><title>t</title></head><body>\n" + c.body + "</body></html>");
    EXPECT_EQ(TextToUtf8(FindChapterText(page, u"http://h/b/1.html").text), c.text) << c.name;
  }
}

TEST(FindChapterText, SkipsWhatReadersNeverSee) {
  const UString page =
      u"<html><body><div class='text'>"
      u"<p>First paragraph of the story, long enough to count as prose, with a comma, too.</p>"
      u"<p style='display: none'>hidden trap text</p><script>var trap = 1;</script>"
      u"<p>Second paragraph &amp; more: &#20320;&#x597D;, a reference or two decoded.</p>"
      u"</div></body></html>";
  EXPECT_EQ(TextToUtf8(FindChapterText(page, u"http://h/1.html").text),
            "First paragraph of the story, long enough to count as prose, with a comma, too.\r\n"
            "Second paragraph & more: 你好, a reference or two decoded.");
}

TEST(FindChapterText, EmptyAndBrokenPagesGiveText) {
  EXPECT_TRUE(FindChapterText(u"", u"http://h/1.html").text.empty());
  // unclosed elements and stray end tags
  const UString broken =
      u"<div><p>One line of text that goes on for a while, then stops.</span>"
      u"<p>Another line, <b>bold and never closed</div></td>";
  EXPECT_EQ(TextToUtf8(FindChapterText(broken, u"http://h/1.html").text),
            "One line of text that goes on for a while, then stops.\r\n"
            "Another line, bold and never closed");
}

}  // namespace
}  // namespace bv
