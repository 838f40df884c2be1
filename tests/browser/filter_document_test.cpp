/*
 * Checks how DecodeFilteredDocument chooses a code page for fetched page bytes, and that
 * EncodeFilteredDocument writes the text back in that code page. The cases set the order of
 * precedence: a byte order mark comes first, then a meta charset, then the charset of the content
 * type. Undeclared bytes are read as UTF-8 when they are valid UTF-8, and as GBK otherwise.
 */
#include "browser/filter_document.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace bv {
namespace {

// GBK bytes built from known text, so the cases can compare the decoded result with that text.
const std::string kGbkText = EncodeCodePage(u"第一章", kCodePageGbk);

TEST(DecodeFilteredDocument, ChoosesTheEncodingLikeThePageFilter) {
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* contentType;
    int codePage;
    UString text;
  };
  // Two declarations are overruled. A meta tag past 500 bytes with no head is not seen, so its
  // bytes fall through to the UTF-8 check. An iso-8859-1 label is read as GBK.
  const Case cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBF<p>\xE4\xB8\xAD</p>", u"text/html; charset=gbk", kCodePageUtf8,
       u"<p>中</p>"},
      {"utf-16 mark", std::string("\xFF\xFE<\0p\0>\0", 8), u"text/html", kCodePageUtf16Le, u"<p>"},
      {"charset of the type", "<p>" + kGbkText, u"text/html; charset=gbk", kCodePageGbk,
       u"<p>第一章"},
      {"meta before type", "<head><meta charset=\"utf-8\"></head>\xE4\xB8\xAD",
       u"text/html; charset=gbk", kCodePageUtf8, u"<head><meta charset=\"utf-8\"></head>中"},
      {"meta past 500 bytes without head", std::string(600, ' ') + "<meta charset=gbk>",
       u"text/html", kCodePageUtf8, UString(600, u' ') + u"<meta charset=gbk>"},
      {"latin-1 label means gbk", "<p>" + kGbkText, u"text/html; charset=iso-8859-1", kCodePageGbk,
       u"<p>第一章"},
      {"undeclared utf-8", "<p>\xE4\xB8\xAD", u"text/html", kCodePageUtf8, u"<p>中"},
      // Undeclared and not UTF-8: read in the system code page rather than destroyed.
      {"undeclared gbk", "<p>" + kGbkText, u"text/html", kCodePageGbk, u"<p>第一章"},
  };
  for (const Case& c : cases) {
    const FilteredDocument document = DecodeFilteredDocument(c.bytes, c.contentType);
    EXPECT_EQ(document.codePage, c.codePage) << c.name;
    EXPECT_EQ(document.text, c.text) << c.name;
  }
}

TEST(DecodeFilteredDocument, CharactersOutsideTheSystemCodePageSurviveTheRoundTrip) {
  // Korean, an emoji and an accented letter: none of them is in GBK.
  const std::string page = "\xEF\xBB\xBF<p>\xED\x95\x9C \xF0\x9F\x98\x80 \xC3\xA9</p>";
  const FilteredDocument document = DecodeFilteredDocument(page, u"text/html");
  EXPECT_EQ(document.text, u"<p>한 😀 é</p>");
  // Written back without the mark, every character intact.
  EXPECT_EQ(EncodeFilteredDocument(document.text, document.codePage), page.substr(3));
}

TEST(DecodeFilteredDocument, GbkPageIsWrittenBackInGbk) {
  const std::string page = "<meta charset=gbk>" + kGbkText;
  const FilteredDocument document = DecodeFilteredDocument(page, u"text/html");
  // A page declared GBK by a meta tag must come back byte for byte, with no mark added.
  EXPECT_EQ(EncodeFilteredDocument(document.text, document.codePage), page);
}

}  // namespace
}  // namespace bv
