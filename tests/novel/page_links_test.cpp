/*
 * Tests the link finders on a stored chapter page: SUrl2Reg turns address patterns into
 * regular-expression literals, MatchChapterPageLinks fills previous and next chapter-page links,
 * and MatchLink and MatchImg return the first link or image address that fits a pattern, made
 * absolute against the page address. Every call gets kNoPause, so none is asked to stop.
 */
#include "novel/page_links.h"

#include <gtest/gtest.h>

#include "novel/fixture.h"
#include "novel/rule_patterns.h"

namespace bv {
namespace {

using testing::ReadFixture;

const MatchControl kNoPause{nullptr, false};
// The page address relative links in the fixture resolve against.
constexpr UStringView kChapterUrl = u"http://www.qzsw.example/book/12/1003.html";

TEST(SUrl2Reg, EachAlternativeBecomesALiteral) {
  struct Case {
    UStringView pats;
    UStringView expected;
  } cases[] = {
      {u"http://h/book/1.html", u"//book/\\d+\\.html/is"},  // a sample address
      {u"/book/\\d+\\.html/i", u"/book/\\d+\\.html/i"},     // already a literal
      {u"  \\d+_\\d+\\.html ", u"/\\d+_\\d+\\.html/is"},    // an expression, trimmed
      {u"book_(*).html", u"/book_(.*?)\\.html/is"},         // holes in literal text
      {u"(*)/read/(*)||http://h/a/2.html", u"/(.*?)/read/(.*?)/is||//a/\\d+\\.html/is"},
  };
  // A sample address becomes its path with digit runs as \d+ and dots escaped, wrapped as /.../is;
  // "(*)" becomes a lazy group; "||" separates alternatives, each converted on its own and joined
  // again with "||".
  for (const Case& c : cases)
    EXPECT_EQ(SUrl2Reg(c.pats), c.expected) << TextToUtf8(c.pats);
}

TEST(MatchChapterPageLinks, NavigationWordsWithoutPattern) {
  const UString html = ReadFixture("chapter_paged.html");
  UString prev, next;
  // With an empty pattern the links are found by their navigation words; the next link's word sits
  // inside a <span> in the fixture.
  MatchChapterPageLinks(prev, next, html, kChapterUrl, u"", kNoPause);
  EXPECT_EQ(prev, u"http://www.qzsw.example/book/12/1002.html");
  EXPECT_EQ(next, u"http://www.qzsw.example/book/12/1003_2.html");  // text inside a <span>

  // Values passed in are kept.
  UString keptPrev, keptNext = u"http://elsewhere/next.html";
  // Only empty outputs are filled: keptNext arrives set and comes back unchanged while keptPrev is
  // found.
  MatchChapterPageLinks(keptPrev, keptNext, html, kChapterUrl, u"", kNoPause);
  EXPECT_EQ(keptPrev, u"http://www.qzsw.example/book/12/1002.html");
  EXPECT_EQ(keptNext, u"http://elsewhere/next.html");

  UString none1, none2;
  // A page whose only link is a contents link fills neither value.
  MatchChapterPageLinks(none1, none2, u"<a href=1.html>目录</a>", kChapterUrl, u"", kNoPause);
  EXPECT_TRUE(none1.empty() && none2.empty());
}

TEST(MatchChapterPageLinks, PatternFillsTheFirstEmptyValueAndEnds) {
  const UString html = ReadFixture("chapter_paged.html");
  // The sample address stands for "/book/<n>/<n>_<n>.html".
  UString prev, next;
  // The first fitting link, 1003_2.html, goes into prev as the first empty output, and next stays
  // empty; the result takes the https scheme of the page address given here.
  MatchChapterPageLinks(prev, next, html, u"https://www.qzsw.example/book/12/1003.html",
                        u"http://www.qzsw.example/book/9/77_3.html", kNoPause);
  EXPECT_EQ(prev, u"https://www.qzsw.example/book/12/1003_2.html");
  EXPECT_EQ(next, u"");

  UString setPrev = u"x", secondNext;
  // With prev already set, the match goes into next instead.
  MatchChapterPageLinks(setPrev, secondNext, html, kChapterUrl, u"/1003_\\d+\\.html/i", kNoPause);
  EXPECT_EQ(setPrev, u"x");
  EXPECT_EQ(secondNext, u"http://www.qzsw.example/book/12/1003_2.html");
}

TEST(MatchLinkAndImg, FirstAbsoluteAddressThatFits) {
  const UString html = ReadFixture("chapter_paged.html");
  EXPECT_EQ(MatchLink(html, kChapterUrl, u"index(*)", kNoPause),
            u"http://www.qzsw.example/book/12/index.html");
  // A sample address from another host matches by the shape of its path alone, and "" comes back
  // when nothing fits or the pattern is empty.
  EXPECT_EQ(MatchLink(html, kChapterUrl, u"http://other.example/book/5/6_7.html", kNoPause),
            u"http://www.qzsw.example/book/12/1003_2.html");
  EXPECT_EQ(MatchLink(html, kChapterUrl, u"/nothing\\d+/i", kNoPause), u"");
  EXPECT_EQ(MatchLink(html, kChapterUrl, u"", kNoPause), u"");

  // Image addresses: the quote style and letter case of the tag do not matter.
  EXPECT_EQ(MatchImg(html, kChapterUrl, u"(*)/files/(*)", kNoPause),
            u"http://www.qzsw.example/files/2023/05/17/ship.png");
  // The relative image address resolves inside the chapter's folder /book/12/.
  EXPECT_EQ(MatchImg(html, kChapterUrl, u"/pic/\\w+\\.jpg/i", kNoPause),
            u"http://www.qzsw.example/book/12/pic/map.jpg");
  EXPECT_EQ(MatchImg(html, kChapterUrl, u"", kNoPause), u"");
}

}  // namespace
}  // namespace bv
