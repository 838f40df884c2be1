/*
 * Checks SortChapters, which reorders the first array by a key cut from each entry with an
 * expression, and moves the second array's entries alongside only when both arrays have the same
 * length.
 */
#include "novel/chapter_sort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace bv {
namespace {

using ::testing::ElementsAre;

TEST(SortChapters, NumbersCutByTheExpressionOrderBothArrays) {
  TArrStr urls{u"http://h/b/10.html", u"http://h/b/9.html", u"http://h/b/100.html",
               u"http://h/b/9.html"};
  TArrStr titles{u"十", u"九", u"百", u"九again"};
  // Keys compare as numbers, giving 9, 9, 10, 100, where text order would put 100 before 9.
  SortChapters(urls, titles, u"(\\d+)\\.html");
  EXPECT_THAT(urls, ElementsAre(u"http://h/b/9.html", u"http://h/b/9.html", u"http://h/b/10.html",
                                u"http://h/b/100.html"));
  EXPECT_THAT(titles, ElementsAre(u"九", u"九again", u"十", u"百"));  // equal numbers keep order
}

TEST(SortChapters, KeysThatAreNoIntegerSortByTheirCodeUnitSum) {
  // "b" = 98, "ab" = 97 + 98 = 195, "" = 0 (nothing cut), "150" = 150.
  TArrStr keys{u"k=ab;", u"k=b;", u"none", u"k=150;"};
  TArrStr second{u"1", u"2", u"3", u"4"};
  SortChapters(keys, second, u"k=(*);");
  EXPECT_THAT(keys, ElementsAre(u"none", u"k=b;", u"k=150;", u"k=ab;"));
  EXPECT_THAT(second, ElementsAre(u"3", u"2", u"4", u"1"));
}

TEST(SortChapters, SecondArrayOfAnotherLengthStaysAsItIs) {
  TArrStr urls{u"2.html", u"1.html"};
  TArrStr titles{u"only one"};
  // One title against two addresses: the lengths differ, so only urls is sorted.
  SortChapters(urls, titles, u"(\\d+)\\.html");
  EXPECT_THAT(urls, ElementsAre(u"1.html", u"2.html"));
  EXPECT_THAT(titles, ElementsAre(u"only one"));
}

}  // namespace
}  // namespace bv
