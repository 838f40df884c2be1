#include "novel/chapter_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "novel/fixture.h"

namespace bv {
namespace {

using ::testing::ElementsAre;
using testing::ReadFixture;
using testing::ReadFixtureBytes;

const MatchControl kNoPause{nullptr, false};

struct Chapters {
  TArrStr urls, titles, vips;
  int added = 0;
};

Chapters Collect(UStringView html, UStringView url, UStringView pattern = u"") {
  Chapters c;
  c.added = MatchChapters(c.urls, c.titles, c.vips, html, url, pattern, kNoPause);
  return c;
}

TEST(MatchChapters, RelativeLinksInThePageFolderInDocumentOrder) {
  const Chapters c =
      Collect(ReadFixture("contents_relative.html"), u"http://www.qzsw.example/book/12/index.html");
  EXPECT_EQ(c.added, 6);
  // The page itself, "/", "#", javascript: and links outside the folder are no chapters; the
  // repeated 1003 link (an image) keeps the longer title; "#top" is cut off.
  EXPECT_THAT(c.urls, ElementsAre(u"http://www.qzsw.example/book/12/1001.html",
                                  u"http://www.qzsw.example/book/12/1002.html",
                                  u"http://www.qzsw.example/book/12/1003.html",
                                  u"http://www.qzsw.example/book/12/1004.html",
                                  u"http://www.qzsw.example/book/12/1005.html",
                                  u"http://www.qzsw.example/book/12/1006.html"));
  // Tags dropped, line breaks removed, a navigation link's title left empty.
  EXPECT_THAT(c.titles, ElementsAre(u"第一章 出发", u"第二章 星门", u"第三章 远航", u"第四章 风暴",
                                    u"第五章      暗流", u""));
  EXPECT_THAT(c.vips, ElementsAre(u"0", u"0", u"0", u"0", u"0", u"0"));
}

// The host's own numbers (an IP address) once made every link of the page a chapter.
TEST(MatchChapters, AnIpHostNumbersNoChapter) {
  const Chapters c =
      Collect(ReadFixture("contents_relative.html"), u"http://127.0.0.1:8080/book/12/index.html");
  // As on the named host, less the one absolute link written with that host.
  EXPECT_THAT(c.urls, ElementsAre(u"http://127.0.0.1:8080/book/12/1001.html",
                                  u"http://127.0.0.1:8080/book/12/1002.html",
                                  u"http://127.0.0.1:8080/book/12/1003.html",
                                  u"http://127.0.0.1:8080/book/12/1005.html",
                                  u"http://127.0.0.1:8080/book/12/1006.html"));
}

TEST(MatchChapters, HttpsSitesYieldChapters) {
  const Chapters c = Collect(ReadFixture("contents_relative.html"),
                             u"https://www.qzsw.example/book/12/index.html");
  // The one absolute "http:" link is not under the https folder and carries no date numbers.
  EXPECT_THAT(c.urls, ElementsAre(u"https://www.qzsw.example/book/12/1001.html",
                                  u"https://www.qzsw.example/book/12/1002.html",
                                  u"https://www.qzsw.example/book/12/1003.html",
                                  u"https://www.qzsw.example/book/12/1005.html",
                                  u"https://www.qzsw.example/book/12/1006.html"));
}

TEST(MatchChapters, GbkPageWithDateNumberedAddressesOutsideTheFolder) {
  const std::string bytes = ReadFixtureBytes("contents_gbk.html");
  ASSERT_EQ(bytes.find("\xe7\xac\xac"), std::string::npos) << "fixture must stay GBK";
  const UString html = ReadFixture("contents_gbk.html");
  const Chapters c = Collect(html, u"https://www.jyhs.example/book/3456.html");
  EXPECT_THAT(c.urls, ElementsAre(u"https://www.jyhs.example/html/3/3456/2018-05-01/1.html",
                                  u"https://www.jyhs.example/html/3/3456/2018-05-02/2.html",
                                  u"https://www.jyhs.example/html/3/3456/2018-05-03/3.html"));
  EXPECT_THAT(c.titles, ElementsAre(u"第一回 山门", u"第二回 试剑", u"第三回 寒潭"));
}

TEST(MatchChapters, InfersTheMostFrequentAddressShape) {
  const Chapters c =
      Collect(ReadFixture("contents_outside.html"), u"http://www.xlws.example/book/abc/index.html");
  // "/sort/\d+\.html" occurs twice, "/read/\d+\.html" four times.
  EXPECT_THAT(c.urls, ElementsAre(u"http://www.xlws.example/read/7001.html",
                                  u"http://www.xlws.example/read/7002.html",
                                  u"http://www.xlws.example/read/7003.html",
                                  u"http://www.xlws.example/read/7004.html"));
  EXPECT_EQ(c.titles[3], u"第4章 灯火");
}

TEST(MatchChapters, RulePatternsWithPaidMarks) {
  const UString html = ReadFixture("contents_vip.html");
  const UString url = u"https://www.cyz.example/book/88/index.html";
  // Expressions and sample addresses (any address of the same shape) give the same list.
  for (UStringView pattern : {
           u"/book/\\d+/\\d+\\.html||vip:/vip/\\d+/\\d+\\.html",
           u"https://www.cyz.example/book/88/1.html||v:https://www.cyz.example/vip/88/3.html",
           u"/book/\\d+/\\d+\\.html||VIP:/(vip)/\\d+/\\d+\\.html/i",
       }) {
    SCOPED_TRACE(TextToUtf8(pattern));
    const Chapters c = Collect(html, url, pattern);
    EXPECT_EQ(c.added, 4);
    EXPECT_THAT(c.urls, ElementsAre(u"https://www.cyz.example/book/88/1.html",
                                    u"https://www.cyz.example/book/88/2.html",
                                    u"https://www.cyz.example/vip/88/3.html",
                                    u"https://www.cyz.example/vip/88/4.html"));
    EXPECT_THAT(c.vips, ElementsAre(u"0", u"0", u"1", u"1"));
  }
  // A rule that matches nothing gives nothing: no heuristics behind a rule.
  EXPECT_EQ(Collect(html, url, u"/nothing/\\d+\\.html").added, 0);
}

TEST(MatchChapters, ExtendsArraysAndSkipsKnownAddressesIgnoringCase) {
  const UString html = ReadFixture("contents_relative.html");
  const UString url = u"http://www.qzsw.example/book/12/index.html";
  TArrStr urls{u"HTTP://www.qzsw.example/book/12/1001.HTML", u"http://x/0.html"};
  TArrStr titles{u"第一章", u""};
  TArrStr vips{u"0", u"1"};
  EXPECT_EQ(MatchChapters(urls, titles, vips, html, url, u"", kNoPause), 5);
  ASSERT_EQ(urls.size(), 7u);
  EXPECT_EQ(titles[0], u"第一章 出发");  // the longer title wins
  EXPECT_EQ(vips[1], u"1");
  EXPECT_EQ(urls[2], u"http://www.qzsw.example/book/12/1002.html");
  EXPECT_EQ(titles.size(), 7u);
  EXPECT_EQ(vips.size(), 7u);

  // A one-element empty array means "empty"; arrays of unequal length are made parallel.
  TArrStr oneEmpty{u""};
  TArrStr shortTitles;
  TArrStr longVips{u"1", u"1", u"1"};
  EXPECT_EQ(MatchChapters(oneEmpty, shortTitles, longVips, html, url, u"", kNoPause), 6);
  EXPECT_EQ(oneEmpty.size(), 6u);
  EXPECT_EQ(shortTitles.size(), 6u);
  EXPECT_THAT(longVips, ::testing::Each(u"0"));
}

TEST(MatchChapters, PagesWithoutLinksOrChapters) {
  EXPECT_EQ(Collect(u"", u"http://h/b/index.html").added, 0);
  EXPECT_EQ(Collect(u"<p>没有链接</p>", u"http://h/b/index.html").added, 0);
  // Links that are all the page itself, anchors or scripts.
  EXPECT_EQ(Collect(u"<a href='index.html'>a</a><a href='#'>b</a><a href=javascript:go()>c</a>",
                    u"http://h/b/index.html")
                .added,
            0);
}

// A contents page of `count` chapter links under the page's folder.
UString LongContentsPage(int count) {
  UString html = u"<html><body><dl>";
  for (int i = 1; i <= count; ++i)
    html += u"<dd><a href=\"" + AsciiToText(std::to_string(i)) + u".html\">第" +
            AsciiToText(std::to_string(i)) + u"章</a></dd>\n";
  return html + u"</dl></body></html>";
}

TEST(MatchChapters, PausesPerLinkByDefault) {
  const UString html = LongContentsPage(30);
  TArrStr urls, titles, vips;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MatchChapters(urls, titles, vips, html, u"http://h/b/index.html"), 30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(MatchChapters, AStoppedRunnerLeavesTheLoopAtOnce) {
  const UString html = LongContentsPage(3000);  // at least 3 s with pauses
  std::atomic<bool> stop{false};
  const MatchControl control{&stop, true};
  TArrStr urls, titles, vips;
  int added = -1;
  std::thread matcher([&] {
    added = MatchChapters(urls, titles, vips, html, u"http://h/b/index.html", u"", control);
  });
  // Long enough for the first links even in a slow sanitizer build, well short of the pauses.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  stop = true;
  matcher.join();
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 3000);
  EXPECT_EQ(urls.size(), static_cast<size_t>(added));

  // Already stopped: nothing is collected and no pass is tried.
  TArrStr none, noTitles, noVips;
  EXPECT_EQ(MatchChapters(none, noTitles, noVips, html, u"http://h/b/index.html", u"", control), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace bv
