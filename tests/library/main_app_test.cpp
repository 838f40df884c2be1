// The registry of values and folders, and the installation folder a first start fills.
#include "library/main_app.h"

#include <gtest/gtest.h>

#include <map>

#include "library/installation.h"
#include "library/library_harness.h"
#include "text/app_path.h"

namespace bv::library {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

// SetAppPath sets a process-wide base: relative folders given to SetDir are resolved against it,
// get a trailing slash and are created on disk. The base is reset to empty at the end so later
// tests do not inherit this home.
TEST(MainApp, FoldersAreRegisteredAbsoluteAndCreated) {
  TempFolder home;
  SetAppPath(Utf8ToText(home.path().string()));
  const UString root = Utf8ToText(home.path().string()) + u"/";
  TMainApp app(u"ini");
  // A name never registered gives empty text, not a path.
  EXPECT_EQ(app.GetDir(u"system"), u"");
  app.SetDir(u"system", u"system");
  app.SetDir(u"app", u"app\\inner");  // a backslash is a separator
  EXPECT_EQ(app.GetDir(u"system"), root + u"system/");
  EXPECT_EQ(app.GetDir(u"app"), root + u"app/inner/");
  EXPECT_TRUE(fs::is_directory(home / "app/inner"));
  EXPECT_EQ(app.DirPath(u"system", u"view/system.htm"), root + u"system/view/system.htm");
  // DirPath joins and normalizes: root/system/ plus ../x.htm climbs one level to root/x.htm.
  EXPECT_EQ(app.DirPath(u"system", u"../x.htm"), root + u"x.htm");
  app.SetValue(u"THEME", u"blue");
  EXPECT_EQ(app.GetValue(u"THEME"), u"blue");
  EXPECT_EQ(app.GetValue(u"missing"), u"");
  SetAppPath(u"");
}

// FolderList names only sub-folders, joined by ||, in no fixed order, so either order passes. The
// plain file is left out, and a folder that does not exist gives empty text.
TEST(MainApp, TheAppListNamesSubFoldersOnly) {
  TempFolder folder;
  fs::create_directories(folder / "novel");
  fs::create_directories(folder / "reader");
  WriteBytes(folder / "file.txt", "x");
  const UString list = FolderList(Utf8ToText(folder.path().string()));
  EXPECT_TRUE(list == u"novel||reader" || list == u"reader||novel") << TextToUtf8(list);
  EXPECT_EQ(FolderList(Utf8ToText(folder / "missing")), u"");
}

// The process's registry comes from the installation folder the first time it is used.
TEST(MainApp, TheProcessRegistryIsFilledFromTheInstallation) {
  TempFolder home;
  fs::create_directories(home / "app/novel");
  SetAppPath(Utf8ToText(home.path().string()));
  const UString root = Utf8ToText(home.path().string()) + u"/";
  // The first MainApp call reads the installation below the app path. The registry file lies in
  // system/data, the system folder is registered and created, and the app-list value names the
  // sub-folders of app, here only novel.
  TMainApp& app = MainApp();
  EXPECT_EQ(app.IniPath(), root + u"system/data/brivet.ini");
  EXPECT_EQ(app.GetDir(u"system"), root + u"system/");
  EXPECT_TRUE(fs::is_directory(home / "system"));
  EXPECT_EQ(app.GetValue(kAppListKey), u"novel");
  // Later calls return the same object.
  EXPECT_EQ(&MainApp(), &app);
  SetAppPath(u"");
}

// FillHome copies the distribution into a home whose parent folders do not yet exist. A second
// call leaves the user's edited file alone, and a missing distribution returns false without
// creating the home.
TEST(Installation, AFirstStartCopiesTheDistributionAndLaterStartsKeepTheHome) {
  TempFolder folder;
  fs::create_directories(folder / "dist/system/data");
  WriteBytes(folder / "dist/system/data/brivet.ini", "THEME=default\r\n");
  const fs::path home = folder.path() / "home/brivet";
  ASSERT_TRUE(FillHome(home, folder.path() / "dist"));
  EXPECT_EQ(ReadBytes((home / "system/data/brivet.ini").string()), "THEME=default\r\n");

  WriteBytes((home / "system/data/brivet.ini").string(), "THEME=mine\r\n");
  ASSERT_TRUE(FillHome(home, folder.path() / "dist"));
  EXPECT_EQ(ReadBytes((home / "system/data/brivet.ini").string()), "THEME=mine\r\n");
  EXPECT_FALSE(FillHome(folder.path() / "other", folder.path() / "no-dist"));
  EXPECT_FALSE(fs::exists(folder.path() / "other"));

  ::setenv("BRIVET_HOME", "/env/home", 1);
  ::setenv("XDG_DATA_HOME", "/xdg", 1);
  // ChooseHome takes the explicit option first, then the program's own home variable, then the XDG
  // data folder with the program's folder name added. Both variables are removed afterwards,
  // whatever they held before the test.
  EXPECT_EQ(ChooseHome(std::string("/option")), fs::path("/option"));
  EXPECT_EQ(ChooseHome(std::nullopt), fs::path("/env/home"));
  ::unsetenv("BRIVET_HOME");
  EXPECT_EQ(ChooseHome(std::nullopt), fs::path("/xdg/brivet"));
  ::unsetenv("XDG_DATA_HOME");
}

TEST(Installation, LaterStartsUpdateProgramFilesAndKeepTheUsersFiles) {
  TempFolder folder;
  const fs::path dist = folder.path() / "dist", home = folder.path() / "home";
  // Writes each named file below root, creating its parent folders first, and overwrites files
  // that already exist.
  const auto put = [](const fs::path& root, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
      fs::create_directories((root / name).parent_path());
      WriteBytes((root / name).string(), bytes);
    }
  };
  put(dist, {{"system/view/start.htm", "v1"},
             {"system/data/brivet.ini", "A=1"},
             {"app/novel/layout/main.cfg", "L1"},
             {"app/novel/data/novel.db", "db1"},
             {"Theme/default/skin.ini", "S1"},
             {"app/novel/source/old.log", "log1"}});
  ASSERT_TRUE(FillHome(home, dist));
  // What the user does between the two starts.
  put(home, {{"app/novel/layout/main.cfg", "mine"},
             {"app/novel/data/novel.db", "books"},
             {"app/novel/data/novel.cfg", "PARALLEL=2"}});
  // A program file the user deletes counts as missing and is copied again on the next start.
  fs::remove(home / "system/view/start.htm");
  // The next version of the program.
  put(dist, {{"system/view/start.htm", "v2"},
             {"system/data/brivet.ini", "A=2"},
             {"app/novel/layout/main.cfg", "L2"},
             {"app/novel/data/novel.db", "db2"},
             {"Theme/default/skin.ini", "S2"},
             {"app/novel/source/old.log", "log2"},
             {"app/novel/source/new.dst", "new"},
             {"app/novel/data/seed.txt", "seed"}});
  ASSERT_TRUE(FillHome(home, dist));
  const struct {
    const char* file;
    const char* bytes;
  } after[] = {
      {"system/view/start.htm", "v2"},        // removed by the user: back
      {"system/data/brivet.ini", "A=1"},      // below data/: never replaced
      {"app/novel/layout/main.cfg", "mine"},  // changed by the user: kept
      {"app/novel/data/novel.db", "books"},   // the user's database
      {"app/novel/data/novel.cfg", "PARALLEL=2"},
      {"Theme/default/skin.ini", "S2"},      // unchanged since installed: updated
      {"app/novel/source/old.log", "log1"},  // logs are never replaced
      {"app/novel/source/new.dst", "new"},   // new files arrive
      {"app/novel/data/seed.txt", "seed"},
  };
  for (const auto& f : after)
    EXPECT_EQ(ReadBytes((home / f.file).string()), f.bytes) << f.file;

  // A home without the record (from an older program): program files follow the distribution,
  // settings stay as they are.
  fs::remove(home / kInstalledList);
  // Without the record, the edited skin survives as a setting, while the edited view page is
  // overwritten by v3.
  put(home, {{"Theme/default/skin.ini", "my skin"}, {"system/view/start.htm", "edited"}});
  put(dist, {{"Theme/default/skin.ini", "S3"}, {"system/view/start.htm", "v3"}});
  ASSERT_TRUE(FillHome(home, dist));
  EXPECT_EQ(ReadBytes((home / "Theme/default/skin.ini").string()), "my skin");
  EXPECT_EQ(ReadBytes((home / "system/view/start.htm").string()), "v3");
  // From now on the record knows start.htm: a user's edit of it is kept from here on.
  put(home, {{"system/view/start.htm", "edited again"}});
  put(dist, {{"system/view/start.htm", "v4"}});
  ASSERT_TRUE(FillHome(home, dist));
  EXPECT_EQ(ReadBytes((home / "system/view/start.htm").string()), "edited again");
}

}  // namespace
}  // namespace bv::library
