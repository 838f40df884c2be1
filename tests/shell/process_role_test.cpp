/*
 * Checks how ReadProcessRole reads the command-line parameters and how LayoutFileFor picks a
 * layout file from the result. The first parameter, lowered, is the app name; it is "default" when
 * absent or empty. Only "mainapp" in any case marks the hub. The layout test points the app path
 * at a temporary folder and resets it at the end so later tests do not see it.
 */
#include "shell/process_role.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "text/app_path.h"

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

TEST(ProcessRole, FirstParameterChoosesTheRole) {
  const struct {
    std::vector<UString> params;
    bool hub;
    const char16_t* app;
  } cases[] = {
      {{}, false, u"default"},          {{u""}, false, u"default"},
      {{u"MainApp"}, true, u"mainapp"}, {{u"MAINAPP", u"novel"}, true, u"mainapp"},
      {{u"Novel"}, false, u"novel"},    {{u"mainapp2"}, false, u"mainapp2"},
  };
  for (const auto& c : cases) {
    const ProcessRole role = ReadProcessRole(c.params);
    EXPECT_EQ(role.isHub, c.hub) << TextToUtf8(c.app);
    EXPECT_EQ(role.appName, c.app);
  }
}

TEST(ProcessRole, LayoutFileIsTheSecondParameterOnlyWhenAbsoluteAndPresent) {
  const fs::path home = fs::temp_directory_path() / ("bv-role-" + std::to_string(getpid()));
  fs::create_directories(home);
  std::ofstream(home / "own.cfg") << "x";
  SetAppPath(Utf8ToText(home.string()));
  const UString own = Utf8ToText((home / "own.cfg").string());
  const UString fallback = Utf8ToText((home / "system/layout/novel.cfg").string());

  // Only an absolute second parameter naming an existing file is used. A relative or missing one
  // falls back to system/layout/<app>.cfg, and the hub gets an empty path.
  EXPECT_EQ(LayoutFileFor(ReadProcessRole({u"novel", own})), own);
  EXPECT_EQ(LayoutFileFor(ReadProcessRole({u"novel", u"own.cfg"})), fallback);
  EXPECT_EQ(LayoutFileFor(ReadProcessRole({u"novel", own + u".missing"})), fallback);
  EXPECT_EQ(LayoutFileFor(ReadProcessRole({u"Novel"})), fallback);
  EXPECT_EQ(LayoutFileFor(ReadProcessRole({u"mainapp", own})), u"");
  SetAppPath(u"");
  fs::remove_all(home);
}

}  // namespace
}  // namespace bv::shell
