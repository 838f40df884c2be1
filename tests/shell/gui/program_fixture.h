// What every test of the real program needs: a fresh installation folder filled from dist/, the
// command line that starts the program on it, the page's answer and a screenshot.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "browser/page_value.h"
#include "leftover_programs.h"
#include "running_program.h"

namespace bv::testing {

inline constexpr std::chrono::seconds kStartTimeout{60};

class ProgramFixture : public ::testing::Test {
 protected:
  // The temporary folder's name starts with rootPrefix, so parallel programs never share one.
  explicit ProgramFixture(std::string rootPrefix) : rootPrefix_(std::move(rootPrefix)) {}

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    root_ = std::filesystem::temp_directory_path() / (rootPrefix_ + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(root_);
    std::filesystem::copy(BV_DIST_DIR, home_, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    EndProgramsOf(home_);
    std::filesystem::remove_all(root_);
  }

  std::vector<std::string> Brivet(std::vector<std::string> args) const {
    args.insert(args.begin(), {BV_BRIVET_PATH, "--home", home_.string()});
    return args;
  }

  // Starts the program and reads the answer of its --eval-on-load hook.
  PageValue StartAndEval(RunningProgram& program) {
    EXPECT_TRUE(program.Started());
    const std::optional<std::string> answer = program.WaitForLine("eval: ", kStartTimeout);
    EXPECT_TRUE(answer) << "no answer from the page";
    return answer ? PageValue::FromJson(*answer) : PageValue();
  }

  void Screenshot(const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(BV_GUI_SHOTS_DIR) / (name + ".png");
    std::filesystem::remove(file);
    std::system(("import -window root " + file.string() + " 2>/dev/null").c_str());
    EXPECT_GT(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0, 1000u) << file;
  }

  std::filesystem::path root_;
  std::filesystem::path home_;

 private:
  std::string rootPrefix_;
};

}  // namespace bv::testing
