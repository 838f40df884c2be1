// Starts of the real program under a virtual display: a second start of a running app hands its
// command line over and ends, and the first comes back to the front; other apps run beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "leftover_programs.h"
#include "running_program.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 60s;

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
      out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// The X windows of the program that are mapped now.
std::vector<std::string> VisibleWindows() {
  std::istringstream ids(Capture("xdotool search --onlyvisible --name '^Brivet' 2>/dev/null"));
  std::vector<std::string> windows;
  for (std::string id; ids >> id;)
    windows.push_back(id);
  return windows;
}

// Polls until `count` windows are mapped.
bool WaitForVisible(size_t count) {
  for (auto until = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms))
    if (VisibleWindows().size() == count) return true;
  return false;
}

class SingleInstanceGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    root_ = fs::temp_directory_path() / ("bv-once-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    fs::copy(BV_DIST_DIR, root_ / "home", fs::copy_options::recursive);
  }
  void TearDown() override {
    testing::EndProgramsOf(root_ / "home");
    fs::remove_all(root_);
  }

  std::vector<std::string> Brivet(std::vector<std::string> args) const {
    args.insert(args.begin(), {BV_BRIVET_PATH, "--home", (root_ / "home").string()});
    return args;
  }

  void Screenshot(const std::string& name) {
    const fs::path file = fs::path(BV_GUI_SHOTS_DIR) / (name + ".png");
    fs::remove(file);
    std::system(("import -window root " + file.string() + " 2>/dev/null").c_str());
    EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0, 1000u) << file;
  }

  fs::path root_;
};

TEST_F(SingleInstanceGui, SecondStartFrontsTheFirstAndOtherAppsRunBeside) {
  testing::RunningProgram first(Brivet({"--eval-on-load", "return 'up'", "novel"}));
  ASSERT_TRUE(first.WaitForLine("eval: ", kStartTimeout)) << "the first start shows no page";
  ASSERT_TRUE(WaitForVisible(1));

  // Hidden behind its back, the way a minimised window is out of sight.
  const std::string window = VisibleWindows().front();
  std::system(("xdotool windowunmap " + window).c_str());
  ASSERT_TRUE(WaitForVisible(0));

  testing::RunningProgram second(Brivet({"novel", "a:b"}));
  EXPECT_EQ(second.WaitForExit(20s), 0) << "the second start did not end by itself";
  EXPECT_EQ(first.WaitForLine("started again: ", 10s), " novel||a:b");
  EXPECT_TRUE(WaitForVisible(1)) << "the first window did not come back";
  EXPECT_EQ(VisibleWindows(), std::vector<std::string>{window});
  Screenshot("single_instance_fronted");

  // Another app, and a name that differs only in case, are instances of their own.
  testing::RunningProgram other(Brivet({"--eval-on-load", "return 'up'", "other"}));
  EXPECT_TRUE(other.WaitForLine("eval: ", kStartTimeout));
  testing::RunningProgram cased(Brivet({"--eval-on-load", "return 'up'", "Novel"}));
  EXPECT_TRUE(cased.WaitForLine("eval: ", kStartTimeout));
  EXPECT_TRUE(WaitForVisible(3));
  Screenshot("single_instance_three_apps");

  // Once the first has ended, the name is free again.
  EXPECT_EQ(first.Stop(), 0);
  testing::RunningProgram again(Brivet({"--eval-on-load", "return 'up'", "novel"}));
  EXPECT_TRUE(again.WaitForLine("eval: ", kStartTimeout));
}

}  // namespace
}  // namespace bv
