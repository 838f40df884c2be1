// The chapter-list finder on hand-made contents pages of common layouts, each with its
// expected list written by hand.
#include "novel/chapter_list_finder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "finder_scores.h"
#include "fixture.h"

namespace bv {
namespace {

using testing::ReadFixture;
using testing::ReadLines;

struct ListCase {
  const char* name;
  const char16_t* url;
  const char16_t* nextPage;
};

constexpr ListCase kLists[] = {
    // <dl><dd> list behind a "latest chapters" box in the same <dl>, relative links
    {"biquge_dl", u"http://www.example-novel.com/12_345/", u""},
    // one list in two <ul>s under volume headings, a sidebar of other books
    {"volumes_ul", u"https://www.example-shuku.com/read/8808/", u""},
    // page 2 of a paged mobile list, "latest chapters" box above, a <select> of pages
    {"mobile_paged", u"http://m.example-novel.com/book/77/index_2.html",
     u"http://m.example-novel.com/book/77/index_3.html"},
    // chapters on another host, mostly protocol-relative links
    {"other_host", u"https://www.example-books.net/book/9/", u""},
    // English list with a latest-releases box, comments and recommendations
    {"english_toc", u"https://www.example-webnovel.org/novel/iron-tide/", u""},
    // table of links, three a row, volume rows between
    {"table_toc", u"http://www.example-txt.com/files/article/html/3/3417/", u""},
    // a short book listed newest first, a second link in every entry, a long list of other
    // books beside it
    {"newest_first", u"https://www.example-lightnovel.com/series/4417", u""},
};

TEST(FindChapterList, FindsTheListOfEveryLayoutInReadingOrder) {
  std::printf("%-14s %9s %7s %6s %6s %7s\n", "page", "precision", "recall", "F1", "order",
              "titles");
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string("finder/") + c.name;
    const FoundChapterList found = FindChapterList(ReadFixture(base + ".html"), c.url);
    std::vector<std::string> expectedUrls, foundUrls;
    std::map<std::string, std::string> expectedTitle;
    std::map<std::string, size_t> position;
    for (const std::string& line :
         ReadLines(std::string(BV_TEST_DATA_DIR) + "/novel/" + base + ".expected.txt")) {
      const size_t tab = line.find('\t');
      position[line.substr(0, tab)] = expectedUrls.size();
      expectedUrls.push_back(line.substr(0, tab));
      expectedTitle[expectedUrls.back()] = line.substr(tab + 1);
    }
    ASSERT_FALSE(expectedUrls.empty());
    size_t rightTitles = 0;
    bool ordered = true;
    size_t last = 0;
    bool first = true;
    for (const FoundChapter& chapter : found.chapters) {
      const std::string url = TextToUtf8(chapter.url);
      foundUrls.push_back(url);
      const auto at = position.find(url);
      if (at == position.end()) continue;
      if (!first && at->second <= last) ordered = false;
      last = at->second;
      first = false;
      if (TextToUtf8(chapter.title) == expectedTitle[url]) ++rightTitles;
    }
    const testing::Score score = testing::BagScore(foundUrls, expectedUrls);
    std::printf("%-14s %9.3f %7.3f %6.3f %6s %4zu/%zu\n", c.name, score.precision, score.recall,
                score.F1(), ordered ? "kept" : "BROKEN", rightTitles, expectedUrls.size());
    EXPECT_GE(score.F1(), 0.97);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(rightTitles, expectedUrls.size());
    EXPECT_EQ(TextToUtf8(found.nextPage), TextToUtf8(c.nextPage));
  }
}

TEST(FindChapterList, ReadsChapterTitles) {
  const struct {
    const char16_t* title;
    bool chapter;
  } cases[] = {
      {u"第十二章 归来", true},  {u"第 3 章", true},
      {u"第一百零五回", true},   {u"Chapter 12: The Return", true},
      {u"12. The Return", true}, {u"楔子", true},
      {u"Prologue", true},       {u"首页", false},
      {u"排行榜", false},        {u"2", false},
      {u"第一名", false},        {u"Contact", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TitleLooksLikeChapter(c.title), c.chapter) << TextToUtf8(c.title);
}

TEST(FindChapterList, PageWithoutListsGivesNothing) {
  const FoundChapterList found = FindChapterList(
      u"<html><body><p>No links here.</p><a href='#top'>top</a></body></html>", u"http://h/book/");
  EXPECT_TRUE(found.chapters.empty());
  EXPECT_TRUE(found.nextPage.empty());
}

}  // namespace
}  // namespace bv
