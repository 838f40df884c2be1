// The plugin hook: a dotted call of an undeclared name loads plugin/NAME.so of the installation
// folder and unloads it, and nothing else is ever loaded.
#include "script/plugin_hook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_harness.h"
#include "text/app_path.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// Each test gets its own tree: home stands as the installation folder with its plugin subfolder,
// elsewhere lies outside it, and the probe plugin appends its notes to probe.txt through
// BV_PLUGIN_PROBE.
class PluginHook : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent test processes and tests apart; remove_all
    // then clears whatever an aborted earlier run left behind.
    dir_ = fs::temp_directory_path() /
           ("bv_plugin_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home" / "plugin");
    fs::create_directories(dir_ / "elsewhere");
    SetAppPath(Utf8ToText((dir_ / "home").string()));
    probe_ = dir_ / "probe.txt";
    ::setenv("BV_PLUGIN_PROBE", probe_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("BV_PLUGIN_PROBE");
    SetAppPath(u"");
    fs::remove_all(dir_);
  }
  void Install(const fs::path& target) {
    // Overwriting lets a name be installed again, and mode 0755 leaves the copy unwritable by
    // group and others, unlike Open.so below.
    fs::copy_file(BV_TEST_PLUGIN, target, fs::copy_options::overwrite_existing);
    ::chmod(target.c_str(), 0755);
  }
  // A probe file that was never written reads as empty text, which the refusal test relies on.
  std::string Probe() const {
    std::ifstream in(probe_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  fs::path probe_;
};

TEST_F(PluginHook, DottedCallsLoadAndUnloadTheInstalledPlugin) {
  // Installed as Probe.so but called as probe and PROBE, and both calls load it, so the lookup
  // ignores case; nosuch has no file, and the script goes on without an error.
  Install(dir_ / "home" / "plugin" / "Probe.so");
  testing::RunOutcome o = testing::RunScript(
      u"#language js\r\nvar r = probe.Hello(1, 'two'); echo('[' + r + ']');\r\n"
      u"PROBE.again; nosuch.call(); echo('went on');");
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  EXPECT_EQ(o.output, (std::vector<UString>{u"[]", u"went on"}));
  EXPECT_EQ(Probe(), "loaded\nunloaded\nloaded\nunloaded\n");
}

TEST_F(PluginHook, OnlyTrustedFilesOfThePluginFolder) {
  Install(dir_ / "elsewhere" / "Away.so");
  fs::create_symlink(dir_ / "elsewhere" / "Away.so", dir_ / "home" / "plugin" / "Linked.so");
  Install(dir_ / "home" / "plugin" / "Open.so");
  ::chmod((dir_ / "home" / "plugin" / "Open.so").c_str(), 0777);
  Install(dir_ / "home" / "plugin" / "Good.so");
  // Refused in turn are a file outside the plugin folder, a link inside it pointing out, a file
  // anyone may write, a name climbing out with .., and an empty name.
  EXPECT_FALSE(TouchPlugin(u"Away"));
  EXPECT_FALSE(TouchPlugin(u"Linked"));
  EXPECT_FALSE(TouchPlugin(u"Open"));
  EXPECT_FALSE(TouchPlugin(u"../elsewhere/Away"));
  EXPECT_FALSE(TouchPlugin(u""));
  EXPECT_EQ(Probe(), "");
  EXPECT_TRUE(TouchPlugin(u"good"));
  EXPECT_EQ(Probe(), "loaded\nunloaded\n");
}

}  // namespace
}  // namespace bv
