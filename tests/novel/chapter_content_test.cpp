/*
 * Checks how MatchChapterContent turns a chapter page into text: a pattern whose (*) marks the
 * cut, or no pattern at all, picks the text, and each <img> becomes a marker "[img=source as
 * written]absolute address[/img]". When a TStringHash is passed it maps each absolute picture
 * address to its marker, and with nullptr the markers are still written. Without a pattern the
 * chapter's own pictures are appended after the text in page order, and a pattern that finds
 * nothing falls back to the page's main block. kNoPause lets every call run straight through.
 */
#include "novel/chapter_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "novel/fixture.h"
#include "text/codepage.h"

namespace bv {
namespace {

using ::testing::Not;
using testing::ReadFixture;

MATCHER_P(HasText, part, "contains " + TextToUtf8(part)) {
  return arg.find(part) != UString::npos;
}

const MatchControl kNoPause{nullptr, false};
// Relative sources resolve against this address: pic/map.jpg under /book/12/, and /files/...
// against the host alone, as the two markers below spell out.
constexpr UStringView kChapterUrl = u"http://www.qzsw.example/book/12/1003.html";
constexpr UStringView kContentCut = u"<div id=\"content\">(*)</div>";

constexpr UStringView kMapMarker =
    u"[img=pic/map.jpg]http://www.qzsw.example/book/12/pic/map.jpg[/img]";
constexpr UStringView kShipMarker =
    u"[img=/files/2023/05/17/ship.png]http://www.qzsw.example/files/2023/05/17/ship.png[/img]";

TEST(MatchChapterContent, RuleCutMarksPicturesInPlace) {
  TStringHash images;
  const UString text = MatchChapterContent(ReadFixture("chapter_paged.html"), kChapterUrl,
                                           kContentCut, &images, u"", kNoPause);
  const size_t map = text.find(kMapMarker);
  const size_t ship = text.find(kShipMarker);
  ASSERT_NE(map, UString::npos);
  ASSERT_NE(ship, UString::npos);
  EXPECT_LT(text.find(u"手指沿着航线"), map);  // in place, between the paragraphs
  EXPECT_LT(map, text.find(u"三天的补给"));
  EXPECT_LT(ship, text.find(u"故乡的海"));
  EXPECT_THAT(text, Not(HasText(u"<img")));
  EXPECT_THAT(text, Not(HasText(u"banner")));  // outside the cut
  EXPECT_EQ(images.ItemCount(), 2);
  EXPECT_EQ(images.Items(u"http://www.qzsw.example/book/12/pic/map.jpg"), kMapMarker);
  EXPECT_EQ(images.Items(u"http://www.qzsw.example/files/2023/05/17/ship.png"), kShipMarker);
}

TEST(MatchChapterContent, SamePictureTwiceAndUnquotedAddresses) {
  TStringHash images;
  // Two tags for the same picture, one with an unquoted source, one in capitals with extra spaces
  // and a closing slash.
  const UString html = u"<div class=txt>一<img src=a.jpg><br>二<IMG  src=\"a.jpg\" /><br>三</div>";
  const UString text = MatchChapterContent(html, u"http://h/b/1.html", u"<div class=txt>(*)</div>",
                                           &images, u"", kNoPause);
  // The marker starts right after the single code unit of the first character, so the tag is
  // replaced in place with nothing left between.
  EXPECT_EQ(text.find(u"[img=a.jpg]http://h/b/a.jpg[/img]"), text.find(u"一") + 1);
  // One entry, since the table holds each absolute address once.
  EXPECT_EQ(images.ItemCount(), 1);
  EXPECT_EQ(images.Items(u"http://h/b/a.jpg"), u"[img=a.jpg]http://h/b/a.jpg[/img]");
  // Without a table the markers are still written.
  EXPECT_THAT(MatchChapterContent(html, u"http://h/b/1.html", u"<div class=txt>(*)</div>", nullptr,
                                  u"", kNoPause),
              HasText(u"[img=a.jpg]http://h/b/a.jpg[/img]"));
}

TEST(MatchChapterContent, AddressesHoldingImgTagsEndTheMarking) {
  // Markers that themselves hold "<img" are not searched again.
  const UString html = u"<div id=c>一<img src=<img>二<img src=b.jpg>三</div>";
  TStringHash images;
  const UString text = MatchChapterContent(html, u"http://h/b/1.html", u"<div id=c>(*)</div>",
                                           &images, u"", kNoPause);
  EXPECT_THAT(text, HasText(u"[img=b.jpg]http://h/b/b.jpg[/img]"));
  // Two entries, although only the second tag's marker is checked in the text.
  EXPECT_EQ(images.ItemCount(), 2);
}

TEST(MatchChapterContent, WithoutPatternAppendsTheChaptersPictures) {
  TStringHash images;
  const UString text = MatchChapterContent(ReadFixture("chapter_paged.html"), kChapterUrl, u"",
                                           &images, u"", kNoPause);
  EXPECT_THAT(text, HasText(u"飞船离开了港口"));
  EXPECT_THAT(text, HasText(u"故乡的海"));
  // Under the chapter's folder, or dated; the banner of another host is neither.
  const size_t map = text.find(kMapMarker);
  const size_t ship = text.find(kShipMarker);
  ASSERT_NE(map, UString::npos);
  ASSERT_NE(ship, UString::npos);
  EXPECT_GT(map, text.find(u"故乡的海"));  // after the text, in page order
  EXPECT_LT(map, ship);
  EXPECT_THAT(text, Not(HasText(u"banner")));
  // Two pictures: the banner of another host stays out of the table as well as the text.
  EXPECT_EQ(images.ItemCount(), 2);

  // The same on an https site.
  const UString https = MatchChapterContent(ReadFixture("chapter_paged.html"),
                                            u"https://www.qzsw.example/book/12/1003.html", u"",
                                            nullptr, u"", kNoPause);
  // The scheme of the page address carries into the absolute picture address.
  EXPECT_THAT(https, HasText(u"[img=pic/map.jpg]https://www.qzsw.example/book/12/pic/map.jpg"));
}

TEST(MatchChapterContent, GbkChapterPage) {
  // A download in GBK, decoded from its bytes as the HTTP client does.
  const UString original = ReadFixture("chapter_paged.html");
  const std::string gbk = EncodeCodePage(original, kCodePageGbk);
  // GBK takes two bytes for each of these characters where UTF-8 takes three, so unequal sizes
  // show the bytes really were re-encoded.
  ASSERT_NE(gbk.size(), TextToUtf8(original).size());
  const UString decoded = DecodeCodePage(gbk, kCodePageGbk);
  // Decoding must rebuild exactly the same text, so both calls give the same result.
  EXPECT_EQ(MatchChapterContent(decoded, kChapterUrl, kContentCut, nullptr, u"", kNoPause),
            MatchChapterContent(original, kChapterUrl, kContentCut, nullptr, u"", kNoPause));
}

TEST(MatchChapterContent, PatternThatFindsNothingFallsBackToTheMainBlock) {
  const UString text =
      MatchChapterContent(ReadFixture("chapter_paged.html"), kChapterUrl,
                          u"<div id=\"nothing\">(*)</div>", nullptr, u"", kNoPause);
  // No element has the id "nothing", so the text comes from the page's main block instead of being
  // empty.
  EXPECT_THAT(text, HasText(u"飞船离开了港口"));
}

}  // namespace
}  // namespace bv
