/*
 * These tests cover two codec pairs. urlencode and urldecode work on GBK bytes by default or on
 * UTF-8 bytes when asked, and UrlEncodeForm also writes spaces as "+". escape and unescape use %XX
 * for characters up to U+00FF and %uXXXX above. Round trips through each pair check that decoding
 * gives back the original text, including a character outside the basic plane.
 */
#include <gtest/gtest.h>

#include "text/url_encoding.h"

namespace bv {
namespace {

TEST(Urlencode, EncodesBytesOfTheChosenEncoding) {
  EXPECT_EQ(urlencode(u"a b/c"), u"a%20b%2Fc");
  // Only letters, digits, "-", "." and "_" stay as they are; "~" becomes %7E and "+" becomes %2B.
  EXPECT_EQ(urlencode(u"Az09-._~+"), u"Az09-._%7E%2B");
  // In GBK this character is two bytes (%D6%D0); in UTF-8 (next line) it is three (%E4%B8%AD).
  EXPECT_EQ(urlencode(u"\u4e2d"), u"%D6%D0");  // GBK
  EXPECT_EQ(urlencode(u"\u4e2d", true), u"%E4%B8%AD");
  EXPECT_EQ(UrlEncodeForm(u"a b\u4e2d", true), u"a+b%E4%B8%AD");
}

TEST(Urldecode, DecodesEscapesInTheChosenEncoding) {
  struct Case {
    const char16_t* encoded;
    // The flag also decides "+": only in UTF-8 mode does it decode to a space.
    bool utf8;
    const char16_t* decoded;
  } cases[] = {
      {u"%D6%D0%CE%C4", false, u"\u4e2d\u6587"},
      {u"%E4%B8%AD%e6%96%87", true, u"\u4e2d\u6587"},
      {u"a+b%20c", true, u"a b c"},
      {u"a+b%20c", false, u"a+b c"},
      {u"x%zz1", true, u"x1"},  // a bad pair is dropped with its "%"
      {u"x%4", true, u"x"},
      {u"x%", false, u"x"},
      // Text already decoded survives in both encodings.
      {u"\u4e2d%E6%96%87", true, u"\u4e2d\u6587"},
      {u"\u4e2d%CE%C4", false, u"\u4e2d\u6587"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(urldecode(c.encoded, c.utf8), c.decoded) << TextToUtf8(c.encoded);

  // The text mixes CJK brackets, reserved URL characters and an emoji stored as a surrogate pair,
  // so both encodings must carry multi-byte and surrogate characters through the round trip.
  const UString text = u"\u300a\u4e66\u300b a-b_c.d/e?f=1&g=\U0001F600";
  for (bool utf8 : {false, true})
    EXPECT_EQ(urldecode(urlencode(text, utf8), utf8), text) << utf8;
}

// Decoding 12000 escapes must yield all 12000 "A"s, so a result of this length must not be cut
// short.
TEST(Urldecode, ReturnsLongResultsWhole) {
  UString encoded;
  for (int i = 0; i < 12000; ++i)
    encoded += u"%41";
  EXPECT_EQ(urldecode(encoded, true).size(), 12000u);
}

TEST(Escape, EscapesEverythingButLettersAndDigits) {
  EXPECT_EQ(escape(u"a\u4e2d"), u"a%u4E2D");
  EXPECT_EQ(escape(u"Z9 -._\u00ff\u0100"), u"Z9%20%2D%2E%5F%FF%u0100");
  EXPECT_EQ(unescape(u"%u4e2d%41"), u"\u4e2dA");
  const UString text = u"a b\u4e2d\U0001F600%\\u";
  EXPECT_EQ(unescape(escape(text)), text);
}

// Digits that are not hex count as zero, so "%4G" reads as 0x40 ("@") and "%u12x4" as U+1200. A
// lone "%" at the end decodes to a NUL character.
TEST(Unescape, ReadsInvalidHexDigitsAsZero) {
  struct Case {
    const char16_t* escaped;
    UString decoded;
  } cases[] = {
      {u"\\u4E2D!", u"\u4e2d!"},
      {u"%4G", u"@"},                        // 0x40
      {u"\\n1x", UString(1, u'\0') + u"x"},  // three characters consumed
      {u"%u12x4", u"\u1200"},
      {u"%u4e2", u"\u4e20"},  // runs past the end
      {u"100%", UString(u"100") + UString(1, u'\0')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unescape(c.escaped), c.decoded) << TextToUtf8(c.escaped);
}

}  // namespace
}  // namespace bv
