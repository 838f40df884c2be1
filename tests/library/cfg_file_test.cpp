// Key=value configuration files through CfgValue, on real files.
#include "library/cfg_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "library/library_harness.h"
#include "text/codepage.h"

namespace bv::library {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using namespace std::string_literals;

TEST(CfgFile, EscapesRoundTripAndReadTheWrittenForms) {
  struct Case {
    UString value;
    UString stored;
  } cases[] = {
      {u"a\r\nb", u"a#13#10b"},
      {u"plain", u"plain"},
      {u"#", u"#"},
      {u"x#13y", u"x##space13y"},  // a literal escape stays literal
      {u"#space", u"##spacespace"},
      {u"##10\r", u"###space10#13"},
      {u"\u4E2D\u6587", u"\u4E2D\u6587"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CfgEscape(c.value), c.stored);
    EXPECT_EQ(CfgUnescape(c.stored), c.value);
  }
  EXPECT_EQ(CfgUnescape(u"x#spacey"), u"xy");
  EXPECT_EQ(CfgUnescape(u"#10#13"), u"\n\r");
}

TEST(CfgFile, ValuesAreWrittenFoundAndRemovedByName) {
  TempFolder folder;
  const UString file = Utf8ToText(folder / "sub/deeper/a.ini");
  // A missing file gives the default and makes its folder, not the file.
  EXPECT_EQ(CfgValue(file, u"theme", u"default"), u"default");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "sub/deeper"));
  EXPECT_FALSE(std::filesystem::exists(folder / "sub/deeper/a.ini"));

  EXPECT_EQ(CfgValue(file, u"theme", u"blue\r\nsky", true), u"blue\r\nsky");
  EXPECT_EQ(ReadBytes(folder / "sub/deeper/a.ini"), "\xEF\xBB\xBFTHEME=blue#13#10sky\r\n");
  EXPECT_EQ(CfgValue(file, u"ThEmE", u"other"), u"blue\r\nsky");

  CfgValue(file, u"second", u"2", true);
  EXPECT_EQ(CfgValue(file, u"theme", u"", true), u"");  // an empty value deletes the key
  EXPECT_EQ(CfgValue(file, u"theme", u"fallback"), u"fallback");
  EXPECT_EQ(ReadBytes(folder / "sub/deeper/a.ini"), "\xEF\xBB\xBFSECOND=2\r\n");
}

TEST(CfgFile, FilesWithoutAMarkAndOtherLinesAreRead) {
  SetSystemCodePage(936);
  TempFolder folder;
  struct Case {
    std::string bytes;
    UString value;
  } cases[] = {
      {"# note\nKEY=\xE4\xB8\xAD=1\nother\n", u"\u4E2D=1"},  // UTF-8 without a mark
      {"KEY=\xD6\xD0\r\n", u"\u4E2D"},                       // the system code page
      {"\xFF\xFEK\0E\0Y\0=\0-\x4E\r\0\n\0"s, u"\u4E2D"},     // UTF-16 with its mark
      {"key=first\r\nKEY=second\r\n", u"first"},
  };
  for (const auto& c : cases) {
    WriteBytes(folder / "b.cfg", c.bytes);
    EXPECT_EQ(CfgValue(Utf8ToText(folder / "b.cfg"), u"key", u"none"), c.value);
  }
  // Rewriting keeps the lines it does not read.
  WriteBytes(folder / "b.cfg", "[section]\nKEY=1\n");
  CfgValue(Utf8ToText(folder / "b.cfg"), u"key", u"2", true);
  EXPECT_EQ(ReadBytes(folder / "b.cfg"), "\xEF\xBB\xBF[section]\r\nKEY=2\r\n");
}

// A write that fails half-way (the file-size limit stops it after 4 KB) leaves the old file.
TEST(CfgFile, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder folder;
  const UString file = Utf8ToText(folder / "c.ini");
  CfgValue(file, u"keep", u"old", true);
  const std::string before = ReadBytes(folder / "c.ini");

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  TCfg cfg;
  LoadCfg(file, cfg);
  cfg.SetValues(u"BIG", UString(20000, u'x'));
  const bool saved_ok = cfg.SaveToFile(file);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadBytes(folder / "c.ini"), before);
  EXPECT_EQ(CfgValue(file, u"keep", u""), u"old");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
    ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

}  // namespace
}  // namespace bv::library
