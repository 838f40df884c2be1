/*
 * Exercises ReadWholeFile against real files in a temporary folder for each test. The files
 * include regular files of many sizes, a /proc file and a FIFO that report no useful size, and
 * failures reported through errno. SetUp names the folder from the process id and the test name so
 * that runs and tests do not share files, and TearDown removes it.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace bv {
namespace {

namespace fs = std::filesystem;

class ReadWholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("bv_file_io_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

// Deterministic filler, so that a chunk lost, doubled or misplaced by the reader shows up as a
// mismatch.
std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// The result is sized once from the file's size, so it carries no growth slack.
TEST_F(ReadWholeFileTest, ReadsEverySizeWholeInOneBufferOfItsSize) {
  // The sizes include zero, exact powers of two and one byte past them, and an odd tail after
  // several megabytes.
  const size_t sizes[] = {0, 1, 4096, 65536, 65537, 614400, 3 * 1024 * 1024 + 7};
  for (size_t size : sizes) {
    const fs::path file = folder_ / ("f" + std::to_string(size));
    const std::string written = Bytes(size);
    ASSERT_TRUE(WriteWholeFile(file, written));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(file, read)) << size;
    EXPECT_TRUE(read == written) << size;
    // The bound allows for the default capacity an empty string already has, since a size of zero
    // still leaves that buffer.
    EXPECT_LE(read.capacity(), std::max<size_t>(size, std::string().capacity())) << size;
  }
}

// Files under /proc and pipes say they are empty; the reader still reads to the end.
TEST_F(ReadWholeFileTest, ReadsFilesWhoseSizeSaysNothing) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline{std::istreambuf_iterator<char>(in), {}};
  // The target starts non-empty, so the check also proves that old content is replaced, not
  // appended to.
  std::string read = "stale";
  ASSERT_TRUE(ReadWholeFile("/proc/self/cmdline", read));
  EXPECT_FALSE(read.empty());
  EXPECT_EQ(read, cmdline);

  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string written = Bytes(300 * 1024 + 5);
  // The writer needs its own thread because opening a FIFO for writing blocks until a reader opens
  // it.
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    out.write(written.data(), static_cast<std::streamsize>(written.size()));
  });
  const bool ok = ReadWholeFile(fifo, read);
  writer.join();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read == written) << read.size();
}

TEST_F(ReadWholeFileTest, FailsWithErrnoForFoldersAndMissingFiles) {
  std::string read;
  errno = 0;
  EXPECT_FALSE(ReadWholeFile(folder_, read));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(ReadWholeFile(folder_ / "missing", read));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace bv
