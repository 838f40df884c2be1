// Starts of the real program under a virtual display: a second start of a running app hands its
// command line over and ends, and the first comes back to the front; other apps run beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "desktop_tools.h"
#include "program_fixture.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::kStartTimeout;
using testing::VisibleWindows;
using testing::WaitForVisible;

class SingleInstanceGui : public testing::ProgramFixture {
 protected:
  SingleInstanceGui() : ProgramFixture("bv-once-") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    UsePrivateRuntimeDir();
  }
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
