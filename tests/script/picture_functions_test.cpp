/*
 * Tests ScriptBitmap, the text placement rules and the script picture functions. The fixture
 * writes pictures with gdk-pixbuf into a per-test folder, and WhiteBmp turns one into a BMP
 * through ScriptBitmap's own encoder. InkOf finds the box of dark pixels, so drawn text can be
 * checked by where its ink lands. The last test drives the same class through popen, pdrawtext,
 * psave and pclose from a script.
 */
#include "script/picture_functions.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_harness.h"
#include "script/script_bitmap.h"
#include "script/text_placement.h"

// Fontconfig keeps its font patterns for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() {
  // The sanitizer reads this suppression list at start-up, so fontconfig's allocations held until
  // exit are not reported.
  return "leak:libfontconfig.so\n";
}

namespace bv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<UString>;

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bv_pictures_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A white picture, with one red pixel at (1, 0) when `marked`, written by gdk-pixbuf as `type`.
  fs::path Picture(const std::string& name, const char* type, int width, int height,
                   bool marked = true) const {
    // RGB with no alpha uses three bytes per pixel, so bytes 4 and 5 are green and blue of pixel
    // (1, 0). Zeroing them leaves that pixel red.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0xFFFFFFFF);
    if (marked) {
      gdk_pixbuf_get_pixels(pixbuf)[4] = 0;
      gdk_pixbuf_get_pixels(pixbuf)[5] = 0;
    }
    const fs::path path = dir_ / name;
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr));
    g_object_unref(pixbuf);
    return path;
  }
  // A white 24-bit BMP written by our own encoder.
  fs::path WhiteBmp(const std::string& name, int width, int height) const {
    ScriptBitmap white;
    // A JPEG is the source because Load accepts only BMP and JPEG. It is written unmarked so the
    // BMP is all white.
    white.Load(Picture(name + ".jpg", "jpeg", width, height, false));
    const fs::path path = dir_ / name;
    EXPECT_TRUE(white.SaveBmp(path));
    return path;
  }

  fs::path dir_;
};

// The box of the dark pixels.
struct Ink {
  // The maximums start at -1 and the minimums at INT32_MAX, so a picture with no ink leaves maxX
  // below minX.
  int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
};
Ink InkOf(const ScriptBitmap& b) {
  Ink ink;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((b.Pixel(x, y) & 0xFF) < 0x80) {
        ink.minX = std::min(ink.minX, x);
        ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y);
        ink.maxY = std::max(ink.maxY, y);
      }
  return ink;
}

TEST(TextPlacement, AlignmentsNumbersAndOffsets) {
  struct Case {
    const char16_t* align;
    int x, y;
  } cases[] = {
      {u"left+2,top-2", 2, -2},
      {u"right-4,bottom", 76, 40},
      {u"center,middle", 40, 20},
      {u"10, 20", 10, 20},
      {u" right+3 , 5", 83, 5},
      {u"CENTER,BOTTOM-1", 40, 39},
      {u"Center+5,middle+1", 45, 21},
      {u"no comma", 0, 0},
      {u"x,y", 0, 0},
      {u"99999999999,1", 0, 1},
  };
  for (const auto& c : cases) {
    // The box is 100 by 50 and the text 20 by 10. Traced: right-4 gives 100-20-4 = 76, bottom
    // gives 50-10 = 40, center,middle gives 40,20 and plain numbers are taken as they stand. Text
    // without a comma, words that are not names and a number too large all give 0.
    const TextOrigin at = PlaceText(c.align, 100, 50, 20, 10);
    EXPECT_EQ(at.x, c.x) << TextToUtf8(c.align);
    EXPECT_EQ(at.y, c.y) << TextToUtf8(c.align);
  }
}

TEST_F(Pictures, LoadsBmpAndJpegOnlyAndSavesBmp) {
  ScriptBitmap jpeg;
  EXPECT_TRUE(jpeg.Load(Picture("a.jpg", "jpeg", 30, 20)));
  EXPECT_EQ(jpeg.Width(), 30);
  EXPECT_EQ(jpeg.Height(), 20);
  const fs::path bmp = dir_ / "out" / "a.png";  // BMP whatever the extension
  ASSERT_TRUE(jpeg.SaveBmp(bmp));
  ScriptBitmap back;
  ASSERT_TRUE(back.Load(bmp));
  for (int x : {0, 1, 29})
    for (int y : {0, 19})
      EXPECT_EQ(back.Pixel(x, y), jpeg.Pixel(x, y)) << x << "," << y;
  // Traced: a 30-pixel row is 90 bytes padded to 92, times 20 rows, after the 54-byte header.
  EXPECT_EQ(jpeg.EncodeBmp().size(), 54u + 92u * 20u);  // rows padded to 4 bytes

  ScriptBitmap png;
  EXPECT_FALSE(png.Load(Picture("a.png", "png", 5, 5)));
  EXPECT_EQ(png.Width(), 0);
  std::ofstream(dir_ / "broken.bmp", std::ios::binary) << "BM\x01\x02garbage";
  std::ofstream(dir_ / "broken.jpg", std::ios::binary) << "\xff\xd8\xff\xe0 not really";
  EXPECT_FALSE(png.Load(dir_ / "broken.bmp"));
  EXPECT_FALSE(png.Load(dir_ / "broken.jpg"));
  EXPECT_FALSE(png.Load(dir_ / "missing.bmp"));
  // A failed Load leaves an empty bitmap, which still encodes as a bare 54-byte header.
  EXPECT_EQ(png.EncodeBmp().size(), 54u);
}

TEST_F(Pictures, TextIsPlacedAndCutToTheWidth) {
  ScriptBitmap b;
  ASSERT_TRUE(b.Load(WhiteBmp("w.bmp", 200, 40)));
  TextStyle style;
  // The first font name does not exist, so the list must fall through to the next one.
  style.fontNames = u"no such font;DejaVu Sans";
  ASSERT_TRUE(b.DrawText(u"WWW", u"right-4,bottom", style));
  Ink ink = InkOf(b);
  // right-4 on a 200-pixel width keeps the ink at or left of column 195. A minX of at least 120
  // checks that three W's do not start near the left edge.
  EXPECT_LE(ink.maxX, 195);
  EXPECT_GE(ink.maxX, 185);
  EXPECT_GE(ink.maxY, 28);
  EXPECT_GE(ink.minX, 120);

  ScriptBitmap c;
  ASSERT_TRUE(c.Load(WhiteBmp("c.bmp", 200, 40)));
  style.color = u"#FF0000";
  ASSERT_TRUE(c.DrawText(u"W", u"left+2,top-2", style));
  ink = InkOf(c);  // red ink: its blue channel is dark
  EXPECT_GE(ink.minX, 2);
  EXPECT_LE(ink.minX, 6);
  EXPECT_LT(ink.maxX, 30);
  // A pixel just inside the left stroke must have a high red channel, showing the colour was
  // applied.
  EXPECT_GT((c.Pixel(ink.minX + 1, (ink.minY + ink.maxY) / 2) >> 16) & 0xFF, 0x80u);

  ScriptBitmap narrow;
  ASSERT_TRUE(narrow.Load(WhiteBmp("n.bmp", 30, 20)));
  // The picture is 30 pixels wide, so the text is cut to fewer than ten W's and the emoji never
  // fits. An empty bitmap leaves the text as it is.
  const UString fitted = narrow.FittedText(u"WWWWWWWWWW\U0001F600", style);
  EXPECT_FALSE(fitted.empty());
  EXPECT_LT(fitted.size(), 10u);
  EXPECT_EQ(fitted, UString(fitted.size(), u'W'));
  EXPECT_EQ(b.FittedText(u"ab", style), u"ab");
  EXPECT_EQ(ScriptBitmap().FittedText(u"anything at all", style), u"anything at all");
  // Broken text never breaks drawing.
  EXPECT_TRUE(narrow.DrawText(UString(100000, u'\xd800'), u"center,middle", style));
}

TEST_F(Pictures, ScriptFunctions) {
  const fs::path white = WhiteBmp("white.bmp", 120, 30);
  Picture("p.png", "png", 4, 4);
  // The .jpg target is written as BMP yet reloads, and psave creates the missing new folder. After
  // pclose, psave of the handle fails and writes nothing. popen gives a handle even for a PNG or a
  // missing file, and saving the PNG's empty bitmap writes a 54-byte header.
  auto run = testing::RunJs(u"var dir = '" + Utf8ToText(dir_.string()) + u"/';\r\n" +
                            uR"(
    var p = popen(dir + 'white.bmp');
    echo((p > 0) + '|' + pdrawtext(p, 'Hi', 'center,middle', '#000000', 14, 'b,u') + '|' +
         psave(p, dir + 'new/out.jpg') + '|' + pclose(p) + '|' + psave(p, dir + 'x.bmp'));
    var q = popen(dir + 'p.png');
    echo((q > 0) + '|' + psave(q, dir + 'empty.bmp') + '|' + pdrawtext(q, 'x'));
    echo(popen(dir + 'missing') > 0);
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"True|True|True|True|False", u"True|True|True", u"True"}));
  ScriptBitmap out;
  ASSERT_TRUE(out.Load(dir_ / "new" / "out.jpg"));
  const Ink ink = InkOf(out);
  // "Hi" centred on a 120-pixel width must keep its ink between columns 30 and 90.
  EXPECT_GT(ink.minX, 30);
  EXPECT_LT(ink.maxX, 90);
  EXPECT_EQ(fs::file_size(dir_ / "empty.bmp"), 54u);
  EXPECT_FALSE(fs::exists(dir_ / "x.bmp"));
}

}  // namespace
}  // namespace bv
