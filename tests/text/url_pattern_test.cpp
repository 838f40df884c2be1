/*
 * These tests cover the address-pattern helpers. url2creg and url2reg turn an address's path and
 * query into a word pattern or a regular expression, creg2reg and reg2creg convert between the
 * two, and QuoteRegexMeta escapes metacharacters. MatchURL fills address templates from the sample
 * page kPage against a base address. Its cases cover each placeholder form, "||" alternatives and
 * handing back regex errors.
 */
#include <gtest/gtest.h>

#include "text/url_match.h"
#include "text/url_pattern.h"

namespace bv {
namespace {

TEST(Url2creg, TurnsThePathIntoWords) {
  struct Case {
    const char16_t* url;
    const char16_t* creg;
    const char16_t* reg;
  } cases[] = {
      {u"http://h/book/123.html", u"/book/数字.html", u"/book/\\d+\\.html"},
      {u"https://h/book/123.html", u"/book/数字.html", u"/book/\\d+\\.html"},
      {u"HTTP://WWW.H.COM/b12c/4_5.htm?id=9", u"/b数字c/数字_数字.htm?id=数字",
       u"/b\\d+c/\\d+_\\d+\\.htm\\?id=\\d+"},
      {u"http://h/s/%E4%B8%AD%E6.html", u"/s/任意字符.html", u"/s/.*?\\.html"},
      // The range A-z also holds "_", so "x_12_y" counts as letters around digits.
      {u"http://h/x_12_y", u"/x_数字_y", u"/x_\\d+_y"},
      {u"http://h", u"", u""},
      {u"http://h/(a){c}$^|*+", u"/(a){c}$^|*+", u"/\\(a\\)\\{c\\}\\$\\^\\|\\*\\+"},
      {u"http://h/[1]", u"http://h/[1]", u"http://h/\\[1\\]"},  // "[" makes it no address
      {u"not an address 123", u"not an address 123", u"not an address 123"},
  };
  // Both conversions run on every row, so they must agree on what is an address. Text that is not
  // one comes back whole, with only its metacharacters quoted in the reg.
  for (const auto& c : cases) {
    EXPECT_EQ(url2creg(c.url), c.creg) << TextToUtf8(c.url);
    EXPECT_EQ(url2reg(c.url), c.reg) << TextToUtf8(c.url);
  }
}

TEST(QuoteRegexMeta, KeepsNulApartFromFollowingDigits) {
  // NUL is written "\0" unless an octal digit 0–7 follows it, which would join the escape. In that
  // case the three-digit "\000" is used; "8" is not octal, so "\0" is enough.
  EXPECT_EQ(QuoteRegexMeta(UString(u"a\0b", 3)), u"a\\0b");
  EXPECT_EQ(QuoteRegexMeta(UString(u"a\0"
                                   u"7",
                                   3)),
            u"a\\0007");
  EXPECT_EQ(QuoteRegexMeta(UString(u"a\0"
                                   u"8",
                                   3)),
            u"a\\08");
}

TEST(Creg2reg, ConvertsWordsBothWays) {
  // creg2reg replaces the words only and leaves "." as it is. reg2creg also unquotes escaped
  // characters such as "\.", "\?" and "\(".
  EXPECT_EQ(creg2reg(u"/book/数字/任意字符_字符.html"), u"/book/\\d+/.*?_\\w+.html");
  EXPECT_EQ(reg2creg(u"/book/\\d+/.*?_\\w+\\.html\\?a=\\(\\)"),
            u"/book/数字/任意字符_字符.html?a=()");
  const UString url = u"http://h/a-1/b.c?x=%41&y=2";
  // For this address the two paths agree: reg2creg(url2reg(url)) must equal url2creg(url).
  EXPECT_EQ(reg2creg(url2reg(url)), url2creg(url));
}

// A chapter page: next link, book number, title and author.
constexpr char16_t kPage[] =
    u"<html><body>\n"
    u"<div id=\"book\" data-id=\"4711\">Book</div>\n"
    u"<b>Title</b><i>Author</i>\n"
    u"<a class=nav href=\"/book/4711/2.html\"><span>下一页</span></a>\n"
    u"<a href='list_3.html' target=_blank>more</a>\n"
    u"</body></html>";

// In the (*) form, {0,…} and an index past the groups (9) both give the first group, Title, and
// {1,…} gives Author. In the /…/ form, {2,…} gives Author. {:text,…} and {:href,…} pick a link by
// its text or address and resolve it against the base.
TEST(MatchURL, FillsEachKindOfPlaceholder) {
  struct Case {
    const char16_t* templates;
    const char16_t* expected;
  } cases[] = {
      {u"/b/{data-id=\"(*)\"}.html", u"http://s/b/4711.html"},
      {u"/b/{data-id=\"(\\d+)\"}.html", u"http://s/b/4711.html"},
      {u"/b/{/DATA-ID=.(\\d+)/m}.html", u"http://s/b/4711.html"},  // caseless whatever the letters
      {u"/b/{/data-id=.(\\d+)/}.html", u""},  // no option letter: no literal, slashes stay
      {u"{:text,下一页}", u"http://s/book/4711/2.html"},
      {u"{:href,list_\\d+\\.html}", u"http://s/a/list_3.html"},
      {u"{:href,list_\\d+.html}?x={:href,list_\\d+.html}", u"http://s/a/list_3.html?x=list_3.html"},
      // The address expression ends lazily, so the address is cut right after the text found.
      {u"{:href,list_}", u"http://s/a/list_"},
      {u"/t/{1,<b>(*)</b><i>(*)</i>}", u"http://s/t/Author"},
      {u"/t/{0,<b>(*)</b><i>(*)</i>}", u"http://s/t/Title"},
      {u"/t/{9,<b>(*)</b><i>(*)</i>}", u"http://s/t/Title"},
      {u"/t/{1,<b>(*)</b>}", u"http://s/t/Title"},
      {u"/t/{2,/<b>(\\w+)<.b><i>(\\w+)/s}", u"http://s/t/Author"},
      {u"/t/{id,id=\"book\" data-id=\"(?<id>\\d+)}", u"http://s/t/4711"},
      {u"/t/{1,<u>(*)</u>}", u"http://s/t/"},  // a numbered fill happens even when empty
      // The first template that changes wins.
      {u"/static||{<u>(*)</u>}||{:none,x}||/n/{data-id=\"(*)\"}||/m/{<b>(*)</b>}",
       u"http://s/n/4711"},
      {u"{<u>(*)</u>}||{/nothing(\\d+)/}", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchURL(kPage, u"http://s/a/1.html", c.templates), c.expected)
        << TextToUtf8(c.templates);
}

// The unbalanced "(" makes the engine fail: the result is empty and the error is handed back.
// Without an error pointer, the next "||" alternative still gets its turn and wins.
TEST(MatchURL, HandsBackEngineErrors) {
  std::optional<RegexError> error;
  EXPECT_EQ(MatchURL(kPage, u"http://s/", u"{(\\d+}", &error), u"");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(MatchURL(kPage, u"http://s/", u"{(\\d+}||/{data-id=\"(*)\"}"), u"http://s/4711");
}

}  // namespace
}  // namespace bv
