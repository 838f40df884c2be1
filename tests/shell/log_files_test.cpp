// Log files and their rotation past 10 MiB.
#include "shell/log_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

// The file's bytes as they are, or "" when it can't be opened.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers from an earlier run with the same pid are cleared first.
    folder_ = fs::temp_directory_path() / ("bv-logs-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(LogFiles, EntriesAreTimedLines) {
  ASSERT_TRUE(AppendLogEntry(folder_, u"debug", u"one"));
  ASSERT_TRUE(AppendLogEntry(folder_, u"debug", u"二"));
  const std::string text = ReadAll(folder_ / "debug.log");
  // [yyyy-mm-dd hh:mm:ss]text CR LF, twice.
  ASSERT_EQ(text.size(), 2 * 21 + 3 + 2 + 3 + 2u) << text;
  EXPECT_EQ(text[0], '[');
  // Index 20 is the closing bracket, right after the 19-character time.
  EXPECT_EQ(text.substr(20, 6), "]one\r\n");
  EXPECT_TRUE(text.ends_with("]二\r\n"));
}

TEST_F(LogFiles, AFullFileMovesToTheFirstFreeNumber) {
  const fs::path log = folder_ / "error.log";
  std::ofstream(folder_ / "error_1.log") << "older";
  // Exactly the limit stays; one byte more is moved aside before the next entry.
  std::ofstream(log, std::ios::binary) << std::string(kLogRotateBytes, 'x');
  // The file is exactly at the limit, so it is not moved; the entry pushes it past the limit.
  ASSERT_TRUE(AppendLogEntry(folder_, u"error", u"a"));
  EXPECT_GT(fs::file_size(log), kLogRotateBytes);
  EXPECT_FALSE(fs::exists(folder_ / "error_2.log"));

  // Now over the limit, the file moves to error_2.log because error_1.log is taken, and a fresh
  // error.log holds only "b".
  ASSERT_TRUE(AppendLogEntry(folder_, u"error", u"b"));
  EXPECT_EQ(ReadAll(folder_ / "error_1.log"), "older");
  EXPECT_GT(fs::file_size(folder_ / "error_2.log"), kLogRotateBytes);
  EXPECT_TRUE(ReadAll(folder_ / "error_2.log").ends_with("]a\r\n"));
  EXPECT_TRUE(ReadAll(log).ends_with("]b\r\n"));
  EXPECT_LT(fs::file_size(log), 100u);
}

}  // namespace
}  // namespace bv::shell
