#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "library/library_harness.h"
#include "text/app_path.h"

namespace bv::library {
namespace {

using testing::LibraryScript;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kZhong = "\u4E2D";  // UTF-8 of a character outside ASCII
const std::string kZhongGbk = "\xD6\xD0";

TEST(TextFiles, SaveWritesEachEncodingAsItsTableSays) {
  LibraryScript s;
  struct Case {
    const char* call;  // savefile arguments after the file name
    std::string bytes;
  };
  const Case cases[] = {
      {"'a\u4E2D'", "a" + kZhongGbk + "\r\n"},
      {"'a\u4E2D', false, 1", "a" + kZhongGbk + "\r\n"},
      {"'a\u4E2D', false, 2", std::string("\xFF\xFE"
                                          "a\0\x2D\x4E\r\0\n\0",
                                          10)},
      {"'a\u4E2D', false, 3", "a" + kZhong},
      {"'a\u4E2D', false, -1", "a" + kZhong},
      {"'', false, 1", ""},
      {"'', false, 2", "\xFF\xFE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Run(std::string("echo(savefile(dir + '/t.txt', ") + c.call + "));"), "True");
    EXPECT_EQ(ReadBytes(s.folder / "t.txt"), c.bytes) << c.call;
  }
}

TEST(TextFiles, AppendingFollowsTheFilesEncoding) {
  LibraryScript s;
  // Code 1 stops at the first NUL and adds no line break.
  s.Run("savefile(dir + '/a.txt', 'x'); savefile(dir + '/a.txt', 'y' + #0 + 'z', true);");
  EXPECT_EQ(ReadBytes(s.folder / "a.txt"), "x\r\ny");
  // Code 2 adds UTF-16 text without a second mark.
  s.Run("savefile(dir + '/w.txt', 'a', false, 2); savefile(dir + '/w.txt', 'b', true, 2);");
  EXPECT_EQ(ReadBytes(s.folder / "w.txt"), std::string("\xFF\xFE"
                                                       "a\0\r\0\n\0b\0",
                                                       10));
  // Code 0: Chinese text joining a file without a mark turns the file into UTF-8 with a mark.
  WriteBytes(s.folder / "g.txt", "old " + kZhongGbk);
  s.Run("savefile(dir + '/g.txt', '\u6587', true, 0);");
  EXPECT_EQ(ReadBytes(s.folder / "g.txt"), "\xEF\xBB\xBFold " + kZhong + "\u6587");
  // ASCII text joins as it is; with a mark the text is added in UTF-8.
  s.Run("savefile(dir + '/g.txt', '!', true, 0);");
  EXPECT_EQ(ReadBytes(s.folder / "g.txt"), "\xEF\xBB\xBFold " + kZhong + "\u6587!");
  WriteBytes(s.folder / "p.txt", "plain");
  s.Run("savefile(dir + '/p.txt', '+', true, 0);");
  EXPECT_EQ(ReadBytes(s.folder / "p.txt"), "plain+");
  s.Run("savefile(dir + '/n.txt', '\u4E2D', true, 0);");
  EXPECT_EQ(ReadBytes(s.folder / "n.txt"), "\xEF\xBB\xBF" + kZhong);
}

TEST(TextFiles, ReadDecodesByCodeOrMark) {
  LibraryScript s;
  struct Case {
    std::string bytes;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" + kZhong, -1, "\u4E2D"},
      {std::string("\xFF\xFE\x2D\x4E", 4), -1, "\u4E2D"},
      {std::string("\xFE\xFF\x4E\x2D", 4), -1, "\u4E2D"},
      {kZhongGbk, -1, "\u4E2D"},
      // Without a mark: valid UTF-8 is UTF-8 (Linux text files), anything else is GBK.
      {kZhong, -1, "\u4E2D"},
      {"line " + kZhong + "\u6587\r\n", -1, "line \u4E2D\u6587\r\n"},
      {"\xD6\xD0\xCE\xC4 ok", -1, "\u4E2D\u6587 ok"},
      {kZhongGbk + "\r\n", 1, "\u4E2D\r\n"},
      {std::string("\xFF\xFE\x2D\x4E", 4), 2, "\u4E2D"},
      {"\xEF\xBB\xBF" + kZhong, 65001, "\u4E2D"},
      {kZhong, 0, "\u4E2D"},
  };
  for (const Case& c : cases) {
    WriteBytes(s.folder / "r.txt", c.bytes);
    EXPECT_EQ(s.Eval("readfile(dir + '/r.txt', " + std::to_string(c.code) + ")"), c.text) << c.code;
  }
  // The result is a byte string in the system code page.
  WriteBytes(s.folder / "r.txt", "\xEF\xBB\xBF" + kZhong);
  EXPECT_EQ(s.Eval("base64encode(readfile(dir + '/r.txt'))"), "1tA=");
  EXPECT_EQ(s.Eval("'[' + readfile(dir + '/none.txt') + readfile(dir + '/none.txt', 1) + "
                   "readfile(dir) + ']'"),
            "[]");
}

TEST(TextFiles, RelativePathsLieBelowTheInstallationFolder) {
  LibraryScript s;
  SetAppPath(Utf8ToText(s.folder.path().string()));
  EXPECT_EQ(
      s.Run("echo(savefile('data\\\\x.txt', 'body') + readini('cfg\\\\none.ini', 's', 'k', 'd'));"),
      "Trued");
  EXPECT_EQ(ReadBytes(s.folder / "data/x.txt"), "body\r\n");
  EXPECT_EQ(
      s.Run("saveini('cfg/app.ini', 's', 'k', 'v'); echo(readini('cfg\\\\APP.ini', 'S', 'K'));"),
      "v");
  EXPECT_EQ(ReadBytes(s.folder / "cfg/app.ini"), "[s]\r\nk=v\r\n");
  SetAppPath(u"");
}

// A write that fails half-way leaves the old file whole and no temporary file behind.
TEST(TextFiles, FailedReplacingWriteKeepsTheOldFile) {
  LibraryScript s;
  WriteBytes(s.folder / "keep.txt", "old content");
  const std::string big(64 * 1024, 'x');
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string out = s.Run("var ok = savefile(dir + '/keep.txt', '" + big + "');\necho(ok);");
  const std::string error = TextToUtf8(s.script.ErrorMessage());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(out, "False");
  EXPECT_NE(error.find("keep.txt"), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(s.folder / "keep.txt"), "old content");
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(s.folder.path()))
    entries += e.exists();
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(s.Run("echo(base64decodeToFile(base64encode('" + big.substr(0, 8192) +
                  "'), dir + '/keep.txt'));"),
            "True");
}

}  // namespace
}  // namespace bv::library
