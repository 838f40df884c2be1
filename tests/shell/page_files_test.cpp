/*
 * Checks that PageFilePath maps a "bv:" URL to a canonical file under the installation home, or to
 * nothing. The fixture builds a temporary home with a view folder, a file outside the home, and
 * symbolic links that lead out or stay in. It removes all of it after each test. The cases show
 * that the query and fragment are dropped, that backslashes and extra slashes are accepted, and
 * that case is ignored only as a fallback. Any path that resolves outside the home, to a folder,
 * or to a missing file yields no path.
 */
#include "shell/page_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

class PageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs in parallel apart, and remove_all clears a folder left by an
    // earlier crashed run.
    root_ = fs::temp_directory_path() / ("bv-pages-" + std::to_string(getpid()));
    fs::remove_all(root_);
    home_ = root_ / "home";
    fs::create_directories(home_ / "view/sub");
    std::ofstream(home_ / "view/index.htm") << "index";
    std::ofstream(home_ / "view/my page.htm") << "blank";
    std::ofstream(root_ / "outside.txt") << "secret";
    // escape points at the parent of home, so bv:/escape/outside.txt leaves the home only once
    // links are resolved.
    fs::create_directory_symlink(root_, home_ / "escape");
    fs::create_symlink(root_ / "outside.txt", home_ / "view/link-out.txt");
    fs::create_symlink(home_ / "view/index.htm", home_ / "view/sub/link-in.htm");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path home_;
};

TEST_F(PageFiles, ServesFilesInsideTheInstallationOnly) {
  const fs::path index = fs::canonical(home_ / "view/index.htm");
  const struct {
    const char16_t* url;
    std::optional<fs::path> file;
  } cases[] = {
      {u"bv:/view/index.htm?x=1#top", index},
      {u"bv:view/index.htm", index},
      {u"bv:///VIEW/Index.HTM", index},  // names match ignoring case when not found as written
      {u"bv:\\view\\index.htm", index},
      {u"bv:/view/sub/link-in.htm", index},  // a link that stays inside
      {u"bv:/view/my page.htm", fs::canonical(home_ / "view/my page.htm")},
      {u"bv:/../outside.txt", std::nullopt},
      {u"bv:/view/../../outside.txt", std::nullopt},
      {u"bv:/escape/outside.txt", std::nullopt},
      {u"bv:/view/link-out.txt", std::nullopt},
      {u"bv:SQL:data/x.db=select 1", std::nullopt},
      {u"bv:c:/windows/win.ini", std::nullopt},
      {u"bv:/view", std::nullopt},
      {u"bv:/", std::nullopt},
      {u"bv:/view/missing.htm", std::nullopt},
      {u"http://host/view/index.htm", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageFilePath(c.url, home_), c.file) << TextToUtf8(c.url);
}

TEST_F(PageFiles, AbsolutePathsAreReadBelowTheInstallation) {
  // A leading "/" (any number) is dropped: an absolute path names nothing outside the home.
  const UString outside = Utf8ToText((root_ / "outside.txt").string());
  EXPECT_EQ(PageFilePath(u"bv:" + outside, home_), std::nullopt);
  EXPECT_EQ(PageFilePath(u"bv://" + outside, home_), std::nullopt);
}

}  // namespace
}  // namespace bv::shell
