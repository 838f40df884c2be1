/*
 * Drives the file functions through scripts that LibraryScript runs, with dir naming its temporary
 * folder, then checks the results on disk with std::filesystem. The cases cover case-insensitive
 * name lookup, listings with masks, file times under a fixed zone, copy, move and delete on links
 * and folders, and splitting names without touching files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;
using testing::ReadBytes;
using testing::WriteBytes;
namespace fs = std::filesystem;

TEST(Files, MissingNamesAreMatchedIgnoringCaseComponentByComponent) {
  LibraryScript s;
  fs::create_directories(s.folder.path() / "Books" / "Vol1");
  WriteBytes(s.folder / "Books/Vol1/Chapter.TXT", "text");
  // A lowercase path written with backslashes still finds Books/Vol1/Chapter.TXT. The size of 4 is
  // the bytes of "text".
  EXPECT_EQ(s.Eval("readfile(dir + '\\\\books\\\\vol1\\\\chapter.txt')"), "text");
  EXPECT_EQ(s.Eval("isfile(dir + '/BOOKS/vol1/chapter.txt') + ' ' + getfilesize(dir + "
                   "'/books/VOL1/chapter.txt')"),
            "True 4");
  // Writing through a differently cased name replaces the existing file, not a new one.
  s.Run("savefile(dir + '/books/vol1/chapter.txt', 'new', false, 3);");
  // The existing file took the new content under its original spelling.
  EXPECT_EQ(ReadBytes(s.folder / "Books/Vol1/Chapter.TXT"), "new");
  // A new name below an existing folder keeps its own spelling.
  s.Run("savefile(dir + '/books/vol1/Extra.txt', 'x', false, 3);");
  // Only the missing last component keeps the spelling given; the folders above resolve to their
  // existing case.
  EXPECT_TRUE(fs::exists(s.folder.path() / "Books/Vol1/Extra.txt"));
}

TEST(Files, ListingsKeepVisibleEntriesOfTheirKindThatMatchTheMask) {
  LibraryScript s;
  const fs::path d = s.folder.path() / "L";
  fs::create_directories(d / "c");
  fs::create_directories(d / "B dir");
  fs::create_directories(d / ".hidden");
  for (const char* name : {"a.txt", "b.htm", "C.TXT", ".secret.txt", "noext"}) {
    WriteBytes((d / name).string(), "x");
  }
  // The link points at a folder, so getdirs lists it among the folders.
  fs::create_symlink(d / "c", d / "link");
  struct Case {
    const char* expression;
    const char* expected;
  };
  // Dot-named entries never appear. Results are joined with "||" and ordered by byte, so uppercase
  // comes first, as in "B dir||c||link". Masks ignore case, since '*.txt' takes C.TXT, and '*.*'
  // also takes "noext". A file path lists nothing, and getfilesize with a mask gives the size of
  // the one match.
  const Case cases[] = {
      {"getdirs(dir + '/L')", "B dir||c||link"},
      {"getfiles(dir + '/L')", "C.TXT||a.txt||b.htm||noext"},
      {"getfiles(dir + '\\\\l', '*.txt')", "C.TXT||a.txt"},
      {"getfiles(dir + '/L', '?.htm')", "b.htm"},
      {"getfiles(dir + '/L', 'noext.*')", "noext"},
      {"getfiles(dir + '/L', '*.*')", "C.TXT||a.txt||b.htm||noext"},
      {"getfiles(dir + '/L/a.txt')", ""},
      {"getdirs(dir + '/none')", ""},
      {"getfilesize(dir + '/L/*.htm')", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Eval(c.expression), c.expected) << c.expression;
  }
}

TEST(Files, FileTimeIsTheUnixTimeOnAnEightHourZone) {
  LibraryScript s;
  // TZ is saved and restored at the end so later tests keep their zone.
  const char* savedZone = std::getenv("TZ");
  const std::string saved = savedZone ? savedZone : "";
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  WriteBytes(s.folder / "t.txt", "x");
  // The write time is odd on purpose. Under UTC+8 getfiletime gives 1600000002, one second lower
  // and even, and the access time 1700000001 likewise becomes 1700000000. The third call shows
  // that selector 7 gives 0.
  const timespec times[2] = {{1700000001, 0}, {1600000003, 0}};  // access, write
  ASSERT_EQ(::utimensat(AT_FDCWD, (s.folder / "t.txt").c_str(), times, 0), 0);
  EXPECT_EQ(s.Eval("getfiletime(dir + '/t.txt') + ' ' + getfiletime(dir + '/t.txt', 2, 0) + ' ' +"
                   " getfiletime(dir + '/t.txt', 7)"),
            "1600000002 1700000000 0");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Under UTC the result is 28800 seconds (eight hours) lower: 1600000002 - 28800 = 1599971202.
  // The value is local wall time read as UTC+8.
  EXPECT_EQ(s.Eval("getfiletime(dir + '/t.txt')"), "1599971202");
  if (savedZone) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(Files, CopyMoveAndDeleteStayOnTheNamedEntries) {
  LibraryScript s;
  const fs::path d = s.folder.path();
  WriteBytes(s.folder / "run.sh", "#!/bin/sh\n");
  fs::permissions(d / "run.sh", fs::perms::owner_all);
  EXPECT_EQ(s.Eval("copyfile(dir + '/run.sh', dir + '/copy.sh')"), "True");
  // The copy keeps the owner-only execute bits of the source.
  EXPECT_EQ(fs::status(d / "copy.sh").permissions(), fs::perms::owner_all);
  // A missing source fails and creates no target.
  EXPECT_EQ(s.Eval("copyfile(dir + '/none', dir + '/x') + ' ' + isfile(dir + '/x')"),
            "False False");
  // Moving onto an existing entry fails and leaves both.
  WriteBytes(s.folder / "other.txt", "other");
  EXPECT_EQ(s.Eval("renamefile(dir + '/copy.sh', dir + '/other.txt')"), "False");
  EXPECT_EQ(ReadBytes(s.folder / "other.txt"), "other");
  // Links go away as links; what they point at stays.
  fs::create_directories(d / "target");
  WriteBytes(s.folder / "target/keep.txt", "k");
  fs::create_directory_symlink(d / "target", d / "dirlink");
  fs::create_directory_symlink(d / "target", d / "dirlink2");
  EXPECT_EQ(s.Eval("deletefile(dir + '/dirlink') + ' ' + deletedir(dir + '/dirlink2')"),
            "True True");
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "dirlink")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "dirlink2")));
  EXPECT_TRUE(fs::exists(d / "target/keep.txt"));
  // A folder is no file and a file is no folder.
  EXPECT_EQ(s.Eval("deletefile(dir + '/target') + ' ' + getlasterror() + ' ' + deletedir(dir + "
                   "'/other.txt')"),
            "False 21 False");
  EXPECT_TRUE(fs::exists(d / "other.txt"));
}

TEST(Files, NamesAreTakenApartWithoutTouchingFiles) {
  LibraryScript s;
  struct Case {
    const char* expression;
    const char* expected;
  };
  // replacefilenamechars drops the ideographic space, the characters : " < | > and trailing dots,
  // as well as line breaks, slashes, * and ?. getfiledir turns backslashes into slashes. A dot
  // inside a folder name is no extension, while ".profile" counts whole.
  const Case cases[] = {
      {"replacefilenamechars('\u7B2C\u4E00\u7AE0\u3000\u5F00\u59CB: \"\u4E0A\" <a|b>...')",
       "\u7B2C\u4E00\u7AE0\u5F00\u59CB \u4E0A ab"},
      {"replacefilenamechars('a\\r\\nb\\\\c/d*e?')", "abcde"},
      {"getfiledir('c:\\\\x\\\\y.txt')", "c:/x/"},
      {"getfileext('/a/b.c/d')", ""},
      {"getfileext('/a/.profile')", ".profile"},
      {"getfilename('/a/b/')", ""},
      {"expandfilename('/a/./b//c/..')", "/a/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Eval(c.expression), c.expected) << c.expression;
  }
  // A relative name is expanded against the process's current directory.
  EXPECT_EQ(s.Eval("expandfilename('x.txt')"), fs::current_path().string() + "/x.txt");
}

}  // namespace
}  // namespace bv::library
