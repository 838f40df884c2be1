/*
 * Tests how layout files are read. Text is split into layer lines with an optional parent, and
 * each layer's statements run as script whose variables fill LayerAttributes. A failed compile
 * yields an error naming the source and the file. Layer URLs are resolved against the layout file
 * and the app folders, and files under the installation are turned into bv: addresses.
 */
#include "shell/layout_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/utf8.h"

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

// Lines that are dropped here: comments, blank lines, lines with no colon, names with two parents,
// a missing parent, a name starting with a digit, and a name with a hyphen.
TEST(LayoutText, KeepsLayerLinesAndDropsTheRest) {
  const std::vector<LayoutLine> layers = ParseLayoutText(
      u"  # a comment: ignored\r\n"
      u"\r\n"
      u"ltop:ALIGN='TOP';HEIGHT=30\r\n"
      u"no colon here\r\n"
      u" lmain : NAME='mainpage'; URL='a:b.htm' \r\n"
      u"lmain||inner:ALIGN='LEFT'\r\n"
      u"a||b||c:ALIGN='TOP'\r\n"
      u"||orphan:ALIGN='TOP'\r\n"
      u"9lives:ALIGN='TOP'\r\n"
      u"bad-name:ALIGN='TOP'\r\n");
  // Only three of the ten lines survive.
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].name, u"ltop");
  EXPECT_EQ(layers[0].parent, u"");
  EXPECT_EQ(layers[0].statements, u"ALIGN='TOP';HEIGHT=30");
  // Only the first ":" ends the name: the URL keeps its own.
  EXPECT_EQ(layers[1].name, u"lmain");
  // The name around the first colon is trimmed; the statements lose their trailing blank but keep
  // the leading one.
  EXPECT_EQ(layers[1].statements, u" NAME='mainpage'; URL='a:b.htm'");
  EXPECT_EQ(layers[2].parent, u"lmain");
  EXPECT_EQ(layers[2].name, u"inner");
}

TEST(LayoutStatements, ReadTheLayerVariables) {
  UString error;
  // The statements run as script, so HEIGHT=10+20 gives 30 and the local w makes WIDTH 10. STATE
  // is stored in upper case, MAXABLE=0 reads as false, and an unset MINHEIGHT stays 0.
  const std::optional<LayerAttributes> layer = RunLayerStatements(
      u"ALIGN='Top'; HEIGHT=10+20; var w = 5; WIDTH = w * 2; MINWIDTH=100; MAXHEIGHT=600;"
      u"URL='../view/top.htm'; NAME='x'; STATE='max'; MAXABLE=0",
      u"/l.cfg", error);
  ASSERT_TRUE(layer) << TextToUtf8(error);
  EXPECT_EQ(layer->align, LayerAlign::kTop);
  EXPECT_EQ(layer->height, 30);
  EXPECT_EQ(layer->width, 10);
  EXPECT_TRUE(layer->heightSet);
  EXPECT_EQ(layer->minWidth, 100);
  EXPECT_EQ(layer->maxHeight, 600);
  EXPECT_EQ(layer->minHeight, 0);
  EXPECT_EQ(layer->url, u"../view/top.htm");
  EXPECT_EQ(layer->name, u"x");
  EXPECT_EQ(layer->state, u"MAX");
  EXPECT_FALSE(layer->maxable);

  // An unknown ALIGN value gives kNone, an unset WIDTH leaves widthSet false, and maxable defaults
  // to true.
  const std::optional<LayerAttributes> bare = RunLayerStatements(u"ALIGN='middle'", u"/l", error);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->align, LayerAlign::kNone);
  EXPECT_FALSE(bare->widthSet);
  EXPECT_TRUE(bare->maxable);
}

TEST(LayoutStatements, ACompileErrorNamesSourcePositionAndFile) {
  UString error;
  EXPECT_FALSE(RunLayerStatements(u"ALIGN='TOP", u"/apps/a/layout/main.cfg", error));
  const std::string text = TextToUtf8(error);
  // The echoed source ends in a ';' that the input lacks, so a semicolon is appended to the
  // statements before they are compiled.
  EXPECT_TRUE(text.starts_with("#language JS\r\nALIGN='TOP;\r\n\r\n")) << text;
  EXPECT_TRUE(
      text.ends_with("\r\nLayoutFile is parseError,Please ReCheck it:"
                     "/apps/a/layout/main.cfg"))
      << text;
}

TEST(LayerUrl, FallsBackToTheAppFolderAndItsViewFolder) {
  // The pid in the folder name keeps test processes run side by side out of each other's files.
  const fs::path root = fs::temp_directory_path() / ("bv-layout-" + std::to_string(getpid()));
  fs::create_directories(root / "app/a/layout");
  fs::create_directories(root / "app/a/view");
  fs::create_directories(root / "app/a/layout/pages");
  std::ofstream(root / "app/a/view/top.htm") << "t";
  std::ofstream(root / "app/a/side.htm") << "s";
  std::ofstream(root / "app/a/layout/pages/near.htm") << "n";
  const UString app = Utf8ToText((root / "app/a/").string());
  const UString layout = app + u"layout/main.cfg";
  struct Case {
    const char16_t* url;
    UString expected;
  } cases[] = {
      {u"pages/near.htm", app + u"layout/pages/near.htm"},  // beside the layout file
      {u"../view/top.htm", app + u"view/top.htm"},
      {u"side.htm", app + u"side.htm"},                        // the app's folder
      {u"top.htm", app + u"view/top.htm"},                     // its view folder
      {u"pages\\..\\missing.htm", app + u"view/missing.htm"},  // nowhere: the last try
      {u"bv:/system/view/x.htm", u"bv:/system/view/x.htm"},
      {u"http://127.0.0.1/x", u"http://127.0.0.1/x"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveLayerUrl(c.url, layout), c.expected) << TextToUtf8(c.url);
  // EXPECT failures don't stop the test, so the folder is removed even when a case fails.
  fs::remove_all(root);
}

TEST(LayerUrl, InstallationFilesBecomeBvAddresses) {
  EXPECT_EQ(LayerAddress(u"/home/i/app/a/view/t.htm", u"/home/i"), u"bv:/app/a/view/t.htm");
  // A trailing slash on the home makes no difference.
  EXPECT_EQ(LayerAddress(u"/home/i/app/a/view/t.htm", u"/home/i/"), u"bv:/app/a/view/t.htm");
  // /home/ix only shares text with /home/i and is not under it, so it becomes a file: address.
  EXPECT_EQ(LayerAddress(u"/home/ix/t.htm", u"/home/i/"), u"file:///home/ix/t.htm");
  EXPECT_EQ(LayerAddress(u"bv:/x.htm", u"/home/i/"), u"bv:/x.htm");
}

}  // namespace
}  // namespace bv::shell
