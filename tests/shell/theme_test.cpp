/*
 * Checks TBvTheme, which loads a named folder under Theme/ in the installation and falls back to
 * the default theme for unknown names and absent files. Also checks ParseSkinIni, the reader for
 * skin.ini. The fixture writes a default theme and a "blue" theme from skin.ini text and pictures
 * made with gdk-pixbuf. It also creates a registry ini, whose THEME value LoadTheme writes and
 * Create reads. Tests cover settings and file lookup, the values handed to pages, the fallback for
 * unknown or escaping names, and the title-bar button layout taken from picture sizes.
 */
#include "shell/theme.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "library/cfg_file.h"

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

// Keys are trimmed and matched ignoring case. A repeated key keeps its first spelling and position
// but takes the last value. Lines that start with "#" after trimming, and lines with an empty key,
// are skipped. A line without "=" gets an empty value, and only the first "=" splits the line.
TEST(SkinIni, KeysTrimmedCommentsSkippedLastValueWins) {
  const auto settings = ParseSkinIni(
      u"# a comment line\r\n CAPTIONCOLOR =#fff\r\n  #BUTTONSPACE=9\n=orphan\nnoequals\n"
      u"BUTTONTOP=4\ncaptioncolor=#123456\nEXTRA=a=b\n");
  const std::vector<std::pair<UString, UString>> expected = {
      {u"CAPTIONCOLOR", u"#123456"}, {u"noequals", u""}, {u"BUTTONTOP", u"4"}, {u"EXTRA", u"a=b"}};
  EXPECT_EQ(settings, expected);
}

// An installation with the default theme and a theme "blue" that overrides some of it.
class Theme : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("bv-theme-" + std::to_string(getpid()));
    fs::remove_all(home_);
    const fs::path def = home_ / "Theme/default";
    const fs::path blue = home_ / "Theme/blue";
    fs::create_directories(def);
    fs::create_directories(blue);
    fs::create_directories(home_ / "system/data");
    std::ofstream(def / "skin.ini") << "CAPTIONCOLOR=#000\n";
    Picture(def / "background.jpg", 50, 30, "jpeg");
    Picture(def / "iclose.png", 20, 18, "png");
    Picture(def / "imax.png", 22, 18, "png");
    Picture(def / "irestore.png", 30, 18, "png");
    Picture(def / "imin.png", 24, 18, "png");
    Picture(def / "iskin.png", 26, 18, "png");
    Picture(def / "iloginActive.png", 26, 18, "png");  // no ilogin.png
    std::ofstream(blue / "skin.ini")
        << "# blue\nCAPTIONCOLOR=#0000ff\nBUTTONSPACE=3\nBUTTONTOP=2\nBACKGROUND=sky.jpg\nLOGO=x\n";
    Picture(blue / "sky.jpg", 40, 30, "jpeg");
    Picture(blue / "ICLOSE.PNG", 16, 16, "png");
    registry_ = std::make_unique<library::TMainApp>(Path(home_ / "system/data/brivet.ini"));
    theme_ = std::make_unique<TBvTheme>(Path(home_) + u"/", *registry_);
  }
  void TearDown() override { fs::remove_all(home_); }

  static UString Path(const fs::path& path) { return Utf8ToText(path.string()); }
  // Writes a one-colour RGBA picture of the given size in the given gdk-pixbuf format. Only the
  // sizes matter to the tests.
  static void Picture(const fs::path& file, int width, int height, const char* type) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, file.c_str(), type, nullptr, nullptr));
    g_object_unref(pixbuf);
  }
  UString IniTheme() const { return library::CfgValue(registry_->IniPath(), u"THEME", u"(none)"); }

  fs::path home_;
  std::unique_ptr<library::TMainApp> registry_;
  std::unique_ptr<TBvTheme> theme_;
};

TEST_F(Theme, NamedThemeReadsItsSettingsAndFiles) {
  theme_->LoadTheme(u"blue");
  EXPECT_EQ(theme_->Name(), u"blue");
  EXPECT_EQ(theme_->CaptionColor(), 0xff0000);  // 0x00BBGGRR
  EXPECT_EQ(theme_->ButtonSpace(), 3);
  EXPECT_EQ(theme_->ButtonTop(), 2);
  // BACKGROUND names a file in the theme's folder and comes back as its full path.
  EXPECT_EQ(theme_->BackgroundPath(), Path(home_ / "Theme/blue/sky.jpg"));
  // Its own file (name matched ignoring case), else the default theme's.
  EXPECT_EQ(theme_->ThemeFile(u"iclose.png"), Path(home_ / "Theme/blue/ICLOSE.PNG"));
  EXPECT_EQ(theme_->ThemeFile(u"imax.png"), Path(home_ / "Theme/default/imax.png"));

  const ThemeValues page = theme_->PageValues();
  EXPECT_EQ(page.name, u"blue");
  EXPECT_EQ(page.backgroundPath, theme_->BackgroundPath());
  const auto has = [&](const char16_t* key, UString value) {
    for (const auto& setting : page.settings)
      if (setting.first == key) return setting.second == value;
    return false;
  };
  EXPECT_TRUE(has(u"LOGO", u"x"));
  // Page settings carry BACKGROUND rewritten to that full path, while other keys such as LOGO pass
  // through unchanged.
  EXPECT_TRUE(has(u"BACKGROUND", theme_->BackgroundPath()));
  ASSERT_NE(theme_->Background(), nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(theme_->Background()), 40);
  // Loading a theme records its name in the registry ini.
  EXPECT_EQ(IniTheme(), u"blue");
}

// "../Theme/blue" is refused although that folder exists. Every name here loads the default with
// button space 5 and caption colour 0, yet the requested name is still written to the ini.
TEST_F(Theme, MissingOrEscapingNameLoadsTheDefaultButKeepsTheRequestedName) {
  for (const char16_t* name : {u"nosuch", u"../Theme/blue", u".."}) {
    SCOPED_TRACE(TextToUtf8(name));
    theme_->LoadTheme(name);
    EXPECT_EQ(theme_->Name(), u"default");
    EXPECT_EQ(theme_->Folder(), Path(home_ / "Theme/default") + u"/");
    EXPECT_EQ(theme_->ButtonSpace(), 5);
    EXPECT_EQ(theme_->CaptionColor(), 0);
    EXPECT_EQ(theme_->BackgroundPath(), Path(home_ / "Theme/default/background.jpg"));
    EXPECT_EQ(IniTheme(), name);
  }
}

// Create reads THEME from the ini file as written directly, loads that theme, and the registry
// reports the same value.
TEST_F(Theme, CreateTakesTheNameFromTheIniFile) {
  library::CfgValue(registry_->IniPath(), u"THEME", u"blue", true);
  theme_->Create();
  EXPECT_EQ(theme_->Name(), u"blue");
  EXPECT_EQ(registry_->GetValue(u"THEME"), u"blue");
}

// Buttons are placed leftwards from the window width, each as wide as its picture, with
// ButtonSpace before each one. Index 1 starts at 400 - 2*5 - 20 - 22 = 348. Top is ButtonTop,
// which is 3 for the default, and bottom is top plus the picture height.
TEST_F(Theme, ButtonsAreLaidOutFromTheRightAndMissingPicturesHaveNoPlace) {
  theme_->LoadTheme(u"default");
  const int width = 400, space = 5;
  // iclose 20, imax 22, imin 24, iskin 26 wide.
  const struct {
    int index;
    int left;
  } cases[] = {{0, width - space - 20},
               {1, width - 2 * space - 20 - 22},
               {2, width - 3 * space - 20 - 22 - 24},
               {3, width - 4 * space - 20 - 22 - 24 - 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const auto rect = theme_->ButtonRect(c.index, width);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left, c.left);
    EXPECT_EQ(rect->top, 3);
    EXPECT_EQ(rect->bottom, 18 + 3);
  }
  EXPECT_FALSE(theme_->ButtonRect(4, width));  // ireport: no picture at all
  EXPECT_FALSE(theme_->ButtonRect(5, width));  // ilogin: only its hover picture
  // The hover picture is still loaded, and it is found by the name iLogin.Active.
  EXPECT_NE(theme_->ButtonPicture(u"iLogin.Active"), nullptr);

  // Another theme's pictures replace the loaded ones.
  theme_->LoadTheme(u"blue");
  EXPECT_EQ(gdk_pixbuf_get_width(theme_->ButtonPicture(u"iclose")), 16);
  // Blue's spacing of 3 and its 16-pixel close picture give 400 - 3 - 16 = 381.
  EXPECT_EQ(theme_->ButtonRect(0, width)->left, width - 3 - 16);
}

}  // namespace
}  // namespace bv::shell
