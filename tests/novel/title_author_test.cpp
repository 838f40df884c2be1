#include "novel/title_author.h"

#include <gtest/gtest.h>

#include "novel/fixture.h"

namespace bv {
namespace {

using testing::ReadFixture;

TEST(MatchTitle, PatternFirstThenTheTitleHeuristic) {
  const UString chapter = ReadFixture("chapter_paged.html");
  EXPECT_EQ(MatchTitle(u"<title>Book-Site</title>"), u"Book");
  EXPECT_EQ(MatchTitle(chapter, u"<h1>(*)</h1>"), u"第三章 远航");
  // A pattern that finds nothing falls back to the heuristic (the title cut at "_").
  EXPECT_EQ(MatchTitle(chapter, u"<h2>(*)</h2>"), u"第三章 远航");
  // Cut text is made plain.
  EXPECT_EQ(MatchTitle(u"<h1 class=t><b>星河</b>旅人&nbsp;</h1>", u"<h1 class=t>(*)</h1>"),
            u"星河旅人");
  EXPECT_EQ(MatchTitle(u""), u"");
}

TEST(MatchAuthor, LabelHeuristic) {
  struct Case {
    UStringView html;
    UStringView expected;
  } cases[] = {
      {u"<p>作者：张三 著</p>", u"张三"},                  // cut at the space
      {u"<p><span>作 者:</span>李四<br></p>", u"李四"},    // label closed by its tag
      {u"<div>作&nbsp;者： \"王五\"　著</div>", u"王五"},  // quotes, ideographic space
      {u"<td>作者:<a href='/a/9'>赵六</a></td>", u"赵六"},
      {u"<p>译者：某人</p>", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchAuthor(c.html), c.expected) << TextToUtf8(c.html);
}

TEST(MatchAuthor, PatternAndGbkPage) {
  EXPECT_EQ(MatchAuthor(u"<i>by <b>Lin</b></i><p>作者：张三</p>", u"<i>by (*)</i>"), u"Lin");
  EXPECT_EQ(MatchAuthor(u"<p>作者：张三</p>", u"<i>by (*)</i>"), u"张三");
  EXPECT_EQ(MatchAuthor(ReadFixture("contents_gbk.html")), u"李四");
}

}  // namespace
}  // namespace bv
