/*
 * Table-driven gtest cases fix the behaviour of three address helpers. getdomain reduces an
 * address to its domain, and the son flag chooses between the full host and the host without its
 * first label. isURL decides whether text counts as an address. HasWideChars tests whether a
 * string holds characters in a particular range. Each failure message prints the input as UTF-8,
 * so a failing row can be found in the table.
 */
#include <gtest/gtest.h>

#include "text/url_domain.h"

namespace bv {
namespace {

TEST(Getdomain, ReducesHostsToTheirDomain) {
  struct Case {
    const char16_t* url;
    // When true, the whole host comes back (x1.x2.com); when false, the first label is dropped
    // (x2.com). A host with a port comes back whole, port included, either way.
    bool son;
    const char16_t* expected;
  } cases[] = {
      {u"http://x1.x2.com/p", false, u"x2.com"},
      {u"http://x1.x2.com/p", true, u"x1.x2.com"},
      {u"http://a.b.com.cn", false, u"b.com.cn"},
      {u"http://www.site.net.cn/x", false, u"site.net.cn"},
      {u"  HTTP://WWW.Site.COM\\a\\b ", false, u"site.com"},
      {u"www.site.com/a", false, u"site.com"},
      {u"http://localhost/x", false, u"localhost"},
      {u"http://www.site.com:8080/x", false, u"www.site.com:8080"},
      {u"http://www.site.com:8080/x", true, u"www.site.com:8080"},
      // https is dropped like http, so https sites keep their own hosts and domains.
      {u"https://x1.x2.com/p", true, u"x1.x2.com"},
      {u"https://x1.x2.com/p", false, u"x2.com"},
      {u"HTTPS://a.b.com.cn/", false, u"b.com.cn"},
      // Numeric hosts stay whole: different addresses must not share a "domain".
      {u"http://192.168.3.4/x", false, u"192.168.3.4"},
      {u"http://1.2.3.4.5/x", false, u"4.5"},
  };
  // TextToUtf8 turns the UTF-16 address into bytes that the gtest stream can print.
  for (const auto& c : cases)
    EXPECT_EQ(getdomain(c.url, c.son), c.expected) << TextToUtf8(c.url) << " son=" << c.son;
}

TEST(IsURL, NeedsASchemeAndNoForbiddenCharacters) {
  struct Case {
    const char16_t* text;
    bool expected;
  } cases[] = {
      {u"http://a", true},        {u"see HTTPS://a/b", true}, {u"http:/", false},
      {u"see [http://a]", false}, {u"http://a/\"x\"", false}, {u"http://a\n", false},
      {u"http://a\tb", false},    {u"http://it's", false},    {u"ftp://host/x", false},
      {u"www.site.com", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isURL(c.text), c.expected) << TextToUtf8(c.text);
}

// The cases pin both edges of the range: U+00B0 is not wide and U+00B1 is. U+F230 (62000) is still
// wide, while U+F231 and the byte-order mark U+FEFF are not. Plain ASCII with spaces and escapes
// counts as not wide.
TEST(HasWideChars, LooksForCharactersAboveLatin1Signs) {
  EXPECT_FALSE(HasWideChars(u"http://h/a b?c=%20"));
  EXPECT_FALSE(HasWideChars(u"\u00b0"));
  EXPECT_TRUE(HasWideChars(u"\u00b1"));
  EXPECT_TRUE(HasWideChars(u"http://h/\u4e2d\u6587.html"));
  EXPECT_TRUE(HasWideChars(u"\uF230"));  // 62000
  EXPECT_FALSE(HasWideChars(u"\uF231"));
  EXPECT_FALSE(HasWideChars(u"\uFEFF"));
}

}  // namespace
}  // namespace bv
