#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

namespace fs = std::filesystem;

// deletedir sends the folder to the user's trash (the freedesktop.org layout, here below a
// temporary XDG_DATA_HOME), whole and restorable. Where there is no trash (a system mount such
// as /dev/shm) it deletes the folder for good and says so. One test: GIO reads the folders of
// the environment once per process.
TEST(Trash, DeletedirMovesToTheTrashOrSaysItDeletedForGood) {
  LibraryScript s;
  const fs::path home = s.folder.path() / "home";
  const fs::path data = s.folder.path() / "data";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  std::vector<std::u16string> notices;
  s.script.SetNoticeHook([&](const std::u16string& text) { notices.push_back(text); });

  fs::create_directories(s.folder.path() / "victim/sub");
  WriteBytes(s.folder / "victim/sub/f.txt", "kept");
  EXPECT_EQ(s.Eval("deletedir(dir + '/victim')"), "True");
  EXPECT_FALSE(fs::exists(s.folder.path() / "victim"));
  EXPECT_EQ(ReadBytes((data / "Trash/files/victim/sub/f.txt").string()), "kept");
  const std::string info = ReadBytes((data / "Trash/info/victim.trashinfo").string());
  EXPECT_NE(info.find("[Trash Info]\nPath=" + (s.folder.path() / "victim").string() + "\n"),
            std::string::npos)
      << info;
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(s.Eval("deletedir(dir + '/victim')"), "False");  // gone already

  // No trash on a system mount of its own.
  struct stat shm, own;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(home.c_str(), &own) != 0 || shm.st_dev == own.st_dev)
    GTEST_SKIP() << "no separate /dev/shm mount here";
  std::string pattern = "/dev/shm/bvtrash.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path doomed = fs::path(pattern) / "doomed";
  fs::create_directories(doomed);
  WriteBytes((doomed / "f.txt").string(), "x");
  s.script.AddVariable(u"doomed", u"string", script::Value(Utf8ToText(doomed.string())));
  EXPECT_EQ(s.Eval("deletedir(doomed)"), "True");
  EXPECT_FALSE(fs::exists(doomed));
  EXPECT_EQ(notices, std::vector<std::u16string>{u"deletedir: there is no trash for \"" +
                                                 Utf8ToText(doomed.string()) +
                                                 u"\"; it was deleted for good"});
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace bv::library
