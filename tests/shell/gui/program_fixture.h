// What every test of the real program needs: a fresh installation folder filled from dist/, the
// command line that starts the program on it, the page's answer, files it writes and a screenshot.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/page_value.h"
#include "leftover_programs.h"
#include "running_program.h"
#include "text_files.h"

namespace bv::testing {

inline constexpr std::chrono::seconds kStartTimeout{60};

class ProgramFixture : public ::testing::Test {
 protected:
  // The temporary folder's name starts with rootPrefix, so parallel programs never share one;
  // each test gets a folder of its own, as a hub a test leaves behind keeps its installation.
  explicit ProgramFixture(std::string rootPrefix) : rootPrefix_(std::move(rootPrefix)) {}

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    static int test = 0;
    root_ = std::filesystem::temp_directory_path() /
            (rootPrefix_ + std::to_string(getpid()) + "-" + std::to_string(++test));
    std::filesystem::remove_all(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(root_);
    std::filesystem::copy(BV_DIST_DIR, home_, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    EndLeftovers();
    std::filesystem::remove_all(root_);
  }

  // For tests of the hub and of single instances: their sockets in a folder of this test's own.
  void UsePrivateRuntimeDir() const {
    const std::filesystem::path run = root_ / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  }

  // The hub an app starts, and whatever else of this installation still runs.
  void EndLeftovers() const { EndProgramsOf(home_); }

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

  // The installation's file `name`; "" for a missing one.
  std::string FileText(const std::string& name) const { return ReadText(home_ / name); }

  // Waits until the installation's file `name` holds `text`; answers what it holds then.
  std::string WaitForFileText(const std::string& name, const std::string& text) const {
    using namespace std::chrono_literals;
    for (auto until = std::chrono::steady_clock::now() + 15s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms))
      if (FileText(name) == text) break;
    return FileText(name);
  }

  // The whole screen as BV_GUI_SHOTS_DIR/name.png; a picture of fewer than `atLeast` bytes is
  // an empty screen (all black takes ~250).
  std::filesystem::path Screenshot(const std::string& name, std::uintmax_t atLeast = 1000) {
    const std::filesystem::path file = std::filesystem::path(BV_GUI_SHOTS_DIR) / (name + ".png");
    std::filesystem::remove(file);
    std::system(("import -window root " + file.string() + " 2>/dev/null").c_str());
    EXPECT_GT(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0, atLeast)
        << file;
    return file;
  }

  std::filesystem::path root_;
  std::filesystem::path home_;

 private:
  std::string rootPrefix_;
};

}  // namespace bv::testing
