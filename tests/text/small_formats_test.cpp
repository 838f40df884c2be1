/*
 * Tests three small readers: HTML colour text turned into an integer, image and Flash kinds named
 * from a file's first two bytes, and the build's version text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "text/html_color.h"
#include "text/picture_kind.h"
#include "text/program_version.h"

namespace bv {
namespace {

// Red goes in the low byte and blue in the high one. So `#FF0000` gives 255, and `#0000ff` gives
// `0xff0000`, which is 16711680.
TEST(ParseHtmlColor, ReadsRgbAsBgrInteger) {
  struct Case {
    const char16_t* text;
    int color;
  } cases[] = {
      {u"#FF0000", 255},        {u"#0000ff", 16711680}, {u"#f00", 255},  {u"zz", 0},
      {u" #123456 ", 0x563412}, {u"00ff00", 0x00ff00},  {u"#ff", 255},   {u"", 0},
      {u"#abcdefgh", 0xefcdab}, {u"##123456", 0},       {u"#12 456", 0}, {u"#fff", 0xffffff},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseHtmlColor(c.text), c.color) << TextToUtf8(c.text);
}

// Pairs that `ImageKind` does not know give empty text. `CW` is one of them, and only `FlashKind`
// names it.
TEST(PictureKind, KnowsTheSignatures) {
  struct Case {
    unsigned char b1, b2;
    std::string_view kind;
  } cases[] = {
      {'B', 'M', "BMP"},   {0xFF, 0xD8, "JPG"}, {'G', 'I', "GIF"},   {0x89, 'P', "PNG"},
      {0x0A, 0x05, "PCX"}, {'8', 'B', "PSD"},   {0x59, 0xA6, "RAS"}, {0x01, 0xDA, "SGI"},
      {'I', 'I', "TIFF"},  {'M', 'M', ""},      {'C', 'W', ""},      {0, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageKind(c.b1, c.b2), c.kind) << c.kind;
  EXPECT_EQ(FlashKind('C', 'W'), "SWF");
  EXPECT_EQ(FlashKind('F', 'W'), "");
}

TEST(FileVersionText, IsTheBuildVersion) {
  const UString version = FileVersionText();
  ASSERT_FALSE(version.empty());
  // Exactly two dots means the version has three numeric parts.
  EXPECT_EQ(std::count(version.begin(), version.end(), u'.'), 2);
}

}  // namespace
}  // namespace bv
