#include "text/charset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "text/charset_gbk.h"
#include "text/codepage.h"

namespace bv {
namespace {

TEST(SniffEncoding, PageDeclarationWinsOverHeaderAndDefaultIsUtf8) {
  struct Case {
    const char16_t* page;
    const char16_t* header;
    int expected;
  } cases[] = {
      {u"<meta charset=\"GB2312\">", u"utf-8", kCodePageGbk},
      {u"<meta content='text/html; charset=gbk'>", u"", kCodePageGbk},
      {u"<meta content=\"text/html; charset = 'GB18030'\">", u"", kCodePageGbk},
      {u"<meta charset='utf-8'>", u"gbk", kCodePageUtf8},
      {u"<META CHARSET=Big5>", u"", kCodePageBig5},
      {u"<meta charset=shift_jis>", u"", kCodePageShiftJis},
      {u"<meta\r\n\tcharset=\"utf-8\">", u"gbk", kCodePageUtf8},
      {u"<meta charset=\tutf-8>", u"", kCodePageUtf8},
      {u"<html>no declaration", u"text/html; charset=GBK", kCodePageGbk},
      {u"<html>", u"text/html; charset=iso-8859-1", kCodePageGbk},
      {u"<html>", u"charset=BIG5", kCodePageBig5},
      {u"<html>", u"Shift_JIS", kCodePageShiftJis},
      {u"<html>", u"", kCodePageUtf8},
      {u"", u"", kCodePageUtf8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SniffEncoding(c.page, c.header), c.expected) << TextToUtf8(c.page);
}

TEST(SniffEncoding, LooksOnlyAtTheHeadOrTheFirst500Characters) {
  const UString late = u"<html>" + UString(600, u'x') + u"<meta charset=gbk>";
  EXPECT_EQ(SniffEncoding(late, u""), kCodePageUtf8);
  EXPECT_EQ(SniffEncoding(late, u"big5"), kCodePageBig5);
  // With a head the whole head counts, however long, and nothing after it.
  const UString longHead = u"<head>" + UString(600, u'x') + u"<meta charset=gbk></head>";
  EXPECT_EQ(SniffEncoding(longHead, u""), kCodePageGbk);
  EXPECT_EQ(SniffEncoding(u"<head></head><meta charset=gbk>", u""), kCodePageUtf8);
}

TEST(BytesToText, ByteOrderMarkOverridesTheCodePage) {
  EXPECT_EQ(BytesToText("\xEF\xBB\xBF\xE4\xB8\xAD", kCodePageGbk), u"\u4e2d");
  EXPECT_EQ(BytesToText(std::string("\xFF\xFE\x2D\x4E\x41\x00", 6), kCodePageGbk), u"\u4e2dA");
  EXPECT_EQ(BytesToText(std::string("\xFE\xFF\x4E\x2D\x00\x41", 6), kCodePageUtf8), u"\u4e2dA");
  EXPECT_EQ(BytesToText("\xD6\xD0\xCE\xC4", kCodePageGbk), u"\u4e2d\u6587");
  EXPECT_EQ(BytesToText("\xA4\xA4\xA4\xE5", kCodePageBig5), u"\u4e2d\u6587");
}

// The one rule for bytes of unknown encoding: a mark, else valid UTF-8, else the ANSI code page.
TEST(BytesToText, WithoutCodePageMarkThenValidUtf8ElseAnsi) {
  struct Case {
    std::string bytes;
    UString text;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4e2d\u6587"},
      {"\xD6\xD0\xCE\xC4", u"\u4e2d\u6587"},
      {"plain", u"plain"},
      {"", u""},
      {"\xEF\xBB\xBF\xE4\xB8\xAD", u"\u4e2d"},
      {"\xEF\xBB\xBF", u""},
      {std::string("\xFF\xFE\x2D\x4E\x41\x00", 6), u"\u4e2dA"},
      {std::string("\xFE\xFF\x4E\x2D\x00\x41", 6), u"\u4e2dA"},
      // Valid UTF-8 that only looks like a mark further on stays in the text.
      {"a\xEF\xBB\xBF", u"a\uFEFF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BytesToText(c.bytes, kNoCodePage), c.text) << c.bytes;
}

// Pages written by iconv in each encoding go through the road a download takes: sniff the head
// read as ANSI text, then decode.
TEST(BytesToText, DecodesSniffedPagesOfEachEncoding) {
  struct Case {
    const char* file;
    int codePage;
    const char16_t* title;
    const char16_t* content;
  } cases[] = {
      {"page_gbk.html", kCodePageGbk, u"第一百二十三章 风起云涌", u"“这本书的作者是谁？”€"},
      {"page_gb2312.html", kCodePageGbk, u"第一百二十三章 风起云涌", u"“这本书的作者是谁？”"},
      {"page_big5.html", kCodePageBig5, u"第一百二十三章 風起雲湧", u"「這本書的作者是誰？」"},
      {"page_shift_jis.html", kCodePageShiftJis, u"第百二十三章 風起雲湧",
       u"「この本の作者は誰？」"},
      {"page_utf8_undeclared.html", kCodePageUtf8, u"第一百二十三章 风起云涌",
       u"“这本书的作者是谁？”€"},
  };
  for (const auto& c : cases) {
    std::ifstream in(std::string(BV_TEST_DATA_DIR) + "/charset/" + c.file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty()) << c.file;
    const int codePage = SniffEncoding(AnsiToText(bytes), u"");
    EXPECT_EQ(codePage, c.codePage) << c.file;
    const UString text = BytesToText(bytes, codePage);
    EXPECT_NE(text.find(UString(u"<title>") + c.title + u"</title>"), UString::npos) << c.file;
    EXPECT_NE(text.find(c.content), UString::npos) << c.file;
  }
}

TEST(Utf8, ValidityIsStrict) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("a\xE4\xB8\xAD\xF0\x9F\x98\x80"));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80",
                          "\xFF", "a\xE4\x41\x42"})
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(Utf8, EncodeAndDecodeByteStrings) {
  EXPECT_EQ(utf8encode(u"\u4e2d1"),
            "\xE4\xB8\xAD"
            "1");
  EXPECT_EQ(utf8decode(std::string_view("\xE4\xB8\xAD")), u"\u4e2d");
  // A text argument goes to bytes through the ANSI code page first: characters that are bytes
  // (as a Latin-1 view of UTF-8 would give) decode as UTF-8.
  EXPECT_EQ(utf8decode(UStringView(u"abc")), u"abc");
  EXPECT_EQ(utf8decode(UStringView(u"\u4e2d")), u"\uFFFD\uFFFD");  // GBK bytes D6 D0
}

// glibc's GBK charmap is a reference none of us wrote: every two-byte code it lists must decode
// to its character, and every character must encode back to that code.
TEST(CodePage936, AgreesWithGlibcGbkCharmap) {
  std::unique_ptr<FILE, int (*)(FILE*)> charmap(popen("zcat /usr/share/i18n/charmaps/GBK.gz", "r"),
                                                pclose);
  ASSERT_NE(charmap, nullptr);
  char line[256];
  int pairs = 0;
  int singles = 0;
  while (std::fgets(line, sizeof line, charmap.get())) {
    unsigned code, lead, trail;
    const int fields = std::sscanf(line, "<U%X> /x%x/x%x", &code, &lead, &trail);
    if (fields < 2) continue;
    std::string bytes{static_cast<char>(lead)};
    if (fields == 3) {
      bytes.push_back(static_cast<char>(trail));
      ++pairs;
    } else {
      ++singles;
    }
    const UString text(1, static_cast<char16_t>(code));
    ASSERT_EQ(DecodeCodePage(bytes, kCodePageGbk), text) << line;
    ASSERT_EQ(EncodeCodePage(text, kCodePageGbk), bytes) << line;
  }
  EXPECT_GT(pairs, 21000);
  EXPECT_EQ(singles, 129);  // ASCII and the euro sign 0x80
}

TEST(CodePage936, FastDecoderMatchesIconvOnMixedAndBrokenInput) {
  struct Case {
    std::string bytes;
    UString text;
  } cases[] = {
      {"a\x80z", u"a\u20ACz"},
      {"\x81\x30\x81\x30", u"\u0080"},              // four-byte code
      {"\x81\x30", u"\uFFFD0"},                     // truncated four-byte code
      {"\xD6\xD0\xFF\xD6", u"\u4e2d\uFFFD\uFFFD"},  // 0xFF, truncated pair
      {"\xD6\x7F", u"\uFFFD\x7F"},                  // 0x7F is no trail byte
      {"\xAA\xA1", u"\uE000"},                      // user-defined area
      {"\x95\x32\x82\x36", u"\U00020000"},          // beyond the BMP
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeCodePage(c.bytes, kCodePageGbk), c.text) << c.bytes;
  EXPECT_EQ(EncodeCodePage(u"\U00020000\u20AC", kCodePageGbk), "\x95\x32\x82\x36\x80");
  EXPECT_EQ(gbk::Encode(u"\U00020000\u4e2d\xDC00", false), "?\xD6\xD0?");
}

}  // namespace
}  // namespace bv
