// Resumable downloads against the local server, with the faults they must survive: dropped
// connections, a killed process, servers without ranges, files that change, failing chunks.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "http/http_thread.h"
#include "http/test_server.h"
#include "text/md5.h"

// The parent's environment, copied into the child's environment for posix_spawn.
extern char** environ;

namespace bv {
namespace {

using testing::PatternBytes;
using testing::ServedFile;
using testing::TestServer;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads a whole file as bytes. A missing file gives an empty string, which is how the tests see a
// record that does not exist yet.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shares the bytes as an immutable string; every other ServedFile setting keeps its default.
ServedFile File(std::string bytes) {
  ServedFile file;
  file.bytes = std::make_shared<const std::string>(std::move(bytes));
  return file;
}

class Download : public ::testing::Test {
 protected:
  // The directory is named after the process id and the test name, so concurrent runs and separate
  // tests never share files. Leftovers from an earlier run are removed first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bv_download_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = dir_ / "book.zip";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Downloads /files/name into target_ and returns DownloadFile's byte count, which the tests
  // compare with known sizes.
  std::int64_t Run(const std::string& name, bool resume = true) {
    return thread_.DownloadFile(server_.UrlText("/files/" + name), Utf8ToText(target_.string()),
                                resume);
  }
  // Range headers of the logged requests with the given method, in order. A request without a
  // range shows as an empty string.
  std::vector<std::string> Ranges(const std::string& method = "GET") const {
    std::vector<std::string> ranges;
    for (const auto& r : server_.Requests())
      if (r.method == method) ranges.push_back(r.range);
    return ranges;
  }
  // The progress record and the partial file sit beside the target as book.zip.cfg and
  // book.zip.tmp. The record reads "offset\r\nlength".
  fs::path Cfg() const { return fs::path(target_.string() + ".cfg"); }
  fs::path Tmp() const { return fs::path(target_.string() + ".tmp"); }

  TestServer server_;
  THttpThread thread_;
  fs::path dir_;
  fs::path target_;
};

TEST_F(Download, ChunksOf256000WithTheRecordRewrittenPerChunk) {
  const std::string bytes = PatternBytes(600000);
  server_.SetFile("a", File(bytes));
  std::vector<std::string> recordAtChunkStart;
  thread_.OnWorkBegin = [&](std::int64_t) { recordAtChunkStart.push_back(ReadFile(Cfg())); };
  EXPECT_EQ(Run("a"), 600000);
  // 600000 bytes in 256000-byte chunks give two full ranges and a last one of 88000 bytes.
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=0-255999", "bytes=256000-511999",
                                                "bytes=512000-599999"}));
  EXPECT_EQ(recordAtChunkStart,
            (std::vector<std::string>{"", "256000\r\n600000", "512000\r\n600000"}));
  EXPECT_EQ(ReadFile(target_), bytes);
  EXPECT_FALSE(fs::exists(Cfg()));
  EXPECT_FALSE(fs::exists(Tmp()));
  EXPECT_TRUE(
      std::regex_match(TextToUtf8(thread_.Speed()), std::regex(R"(\d+\.\d\d(GB|MB|KB|Byte)/S)")))
      << TextToUtf8(thread_.Speed());
  EXPECT_DOUBLE_EQ(thread_.Progress(), 100.0);

  // Already complete: HEAD only, and a stale record goes.
  server_.ClearRequests();
  // The record claims 5 bytes, but the target is already whole. Only the HEAD goes out, and the
  // record is deleted.
  std::ofstream(Cfg()) << "5\r\n600000";
  EXPECT_EQ(Run("a"), 600000);
  EXPECT_TRUE(Ranges().empty());
  EXPECT_FALSE(fs::exists(Cfg()));
}

TEST_F(Download, ADroppedConnectionMidChunkResumesToAnIdenticalFile) {
  const std::string bytes = PatternBytes(700000, 7);
  ServedFile file = File(bytes);
  file.dropAfter = 100000;  // the first body breaks after 100000 bytes
  server_.SetFile("b", file);
  EXPECT_EQ(Run("b"), 700000);
  EXPECT_EQ(Md5FileHex(target_), Md5Hex(bytes));
  const auto ranges = Ranges();
  ASSERT_GE(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], "bytes=0-255999");
  // The retry starts at the 100000 bytes already received and asks for a full chunk: 100000 +
  // 255999 = 355999.
  EXPECT_EQ(ranges[1], "bytes=100000-355999");  // the received part is kept
}

TEST_F(Download, ServersWithoutRangesOrLengths) {
  const std::string bytes = PatternBytes(600000, 3);
  ServedFile plain = File(bytes);
  plain.ranges = false;
  server_.SetFile("plain", plain);
  EXPECT_EQ(Run("plain"), 600000);
  EXPECT_EQ(Ranges().size(), 1u);  // the whole file came with the first answer
  EXPECT_EQ(ReadFile(target_), bytes);

  // Resuming from a record against such a server starts over instead of appending everything.
  fs::remove(target_);
  // The record claims 256000 of 600000 bytes. A server that ignores ranges sends all 600000, so
  // the result must equal the file rather than part plus whole.
  std::ofstream(Tmp(), std::ios::binary) << bytes.substr(0, 256000);
  std::ofstream(Cfg()) << "256000\r\n600000";
  EXPECT_EQ(Run("plain"), 600000);
  EXPECT_EQ(ReadFile(target_), bytes);

  // HEAD refused: one GET without a range, saved whole.
  fs::remove(target_);
  server_.ClearRequests();
  ServedFile noHead = File(bytes);
  noHead.headStatus = 405;
  server_.SetFile("nohead", noHead);
  EXPECT_EQ(Run("nohead"), 600000);
  EXPECT_EQ(Ranges(), std::vector<std::string>{""});
  EXPECT_EQ(ReadFile(target_), bytes);

  // No length on HEAD: nothing is downloaded.
  fs::remove(target_);
  server_.ClearRequests();
  ServedFile noLength = File(bytes);
  noLength.headLength = false;
  server_.SetFile("nolength", noLength);
  // Without a length on HEAD, the download returns 0, sends no GET and creates no target.
  EXPECT_EQ(Run("nolength"), 0);
  EXPECT_TRUE(Ranges().empty());
  EXPECT_FALSE(fs::exists(target_));
}

TEST_F(Download, AFileThatChangesSizeFailsAndLaterStartsAfresh) {
  const std::string first = PatternBytes(600000, 1);
  const std::string second = PatternBytes(650000, 2);
  server_.SetFile("c", File(first));
  // After every chunk, the served file is swapped for a 650000-byte one, so the next chunk meets a
  // different file.
  thread_.OnWorkEnd = [&] {
    server_.EditFile("c",
                     [&](ServedFile& f) { f.bytes = std::make_shared<const std::string>(second); });
  };
  EXPECT_EQ(Run("c"), 256000);  // stopped at the change, the part kept
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_EQ(ReadFile(Cfg()), "256000\r\n600000");
  thread_.OnWorkEnd = nullptr;
  // HEAD now reports 650000 against the recorded 600000, so the download begins again at byte 0.
  EXPECT_EQ(Run("c"), 650000);  // another length on HEAD: from byte 0
  EXPECT_EQ(ReadFile(target_), second);
}

TEST_F(Download, AFailingChunkIsRetriedUntilStoppedKeepingThePart) {
  const std::string bytes = PatternBytes(600000, 4);
  ServedFile file = File(bytes);
  file.failFrom = 256000;  // 404 for every later chunk
  server_.SetFile("d", file);
  // Every chunk after the first fails. Stopping after 700 ms must end the retries within 1700 ms
  // of the start.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    thread_.StopHttp();
  });
  const auto start = Clock::now();
  EXPECT_EQ(Run("d"), 256000);
  stopper.join();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1700));
  EXPECT_GE(Ranges().size(), 3u);   // retried
  EXPECT_LT(Ranges().size(), 20u);  // not hammered
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_EQ(ReadFile(Cfg()), "256000\r\n600000");
  EXPECT_EQ(ReadFile(Tmp()), bytes.substr(0, 256000));
}

TEST_F(Download, ResumeFalseStartsFromZero) {
  const std::string bytes = PatternBytes(300000, 5);
  server_.SetFile("e", File(bytes));
  std::ofstream(Tmp(), std::ios::binary) << "garbage";
  std::ofstream(Cfg()) << "7\r\n300000";
  EXPECT_EQ(Run("e", false), 300000);
  EXPECT_EQ(Ranges().front(), "bytes=0-255999");
  EXPECT_EQ(ReadFile(target_), bytes);
}

TEST_F(Download, StopEndsAChunkMidBodyWithinASecond) {
  ServedFile slow = File(PatternBytes(600000, 6));
  // At 100000 bytes per second, a stop after 500 ms lands near 50000 bytes, well inside the first
  // 256000-byte chunk.
  slow.bytesPerSecond = 100000;
  server_.SetFile("slow", slow);
  std::vector<double> progress;
  // Progress is sampled on each work event. The last sample must lie strictly between 0 and 100.
  thread_.OnWork = [&](std::int64_t) { progress.push_back(thread_.Progress()); };
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    thread_.StopHttp();
  });
  const auto start = Clock::now();
  const std::int64_t got = Run("slow");
  const auto took = Clock::now() - start;
  stopper.join();
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_GT(got, 0);
  EXPECT_LT(got, 256000);
  EXPECT_TRUE(fs::exists(Tmp()));
  ASSERT_FALSE(progress.empty());
  EXPECT_GT(progress.back(), 0);
  EXPECT_LT(progress.back(), 100);
}

TEST(HttpThreadSpeed, SpeedTextAndUnknownLengthProgress) {
  // 512 bytes in 1 gives 0.50KB. 3 * 1048576 bytes in 2 gives 1.50MB. Each value below 1024 stays
  // in bytes.
  EXPECT_EQ(SpeedText(512, 1), u"0.50KB/S");
  EXPECT_EQ(SpeedText(50, 1), u"50.00Byte/S");
  EXPECT_EQ(SpeedText(3 * 1048576.0, 2), u"1.50MB/S");
  EXPECT_EQ(SpeedText(5 * 1073741824.0, 2), u"2.50GB/S");
  TestServer server;
  THttpThread thread;
  std::vector<double> progress;
  thread.OnWork = [&](std::int64_t) { progress.push_back(thread.Progress()); };
  UString result;
  thread.Request(server.UrlText("/chunked"), u"", result);
  ASSERT_FALSE(progress.empty());
  // A chunked answer has no known length, and progress reports -1.
  EXPECT_EQ(progress.back(), -1);
}

// The child half of the kill test: runs only when the parent starts this program with the
// download to do in the environment.
TEST(DownloadChild, Run) {
  // The parent passes the address and target file through these variables.
  const char* url = std::getenv("BV_DOWNLOAD_CHILD_URL");
  const char* file = std::getenv("BV_DOWNLOAD_CHILD_FILE");
  if (!url || !file) GTEST_SKIP() << "only as a child of the kill test";
  THttpThread thread;
  thread.DownloadFile(Utf8ToText(url), Utf8ToText(file), true);
}

TEST_F(Download, AKilledProcessResumesLosingAtMostOneChunk) {
  const std::string bytes = PatternBytes(2000000, 9);
  ServedFile slow = File(bytes);
  // At 2000000 bytes per second, each 256000-byte chunk takes about 128 ms, which leaves time to
  // kill the child mid-chunk.
  slow.bytesPerSecond = 2000000;
  server_.SetFile("k", slow);

  const std::string urlEnv = "BV_DOWNLOAD_CHILD_URL=" + server_.Url("/files/k");
  const std::string fileEnv = "BV_DOWNLOAD_CHILD_FILE=" + target_.string();
  std::vector<char*> env;
  // The child gets the parent's environment plus the two download variables. The list ends with
  // the null entry that posix_spawn needs.
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  env.push_back(const_cast<char*>(urlEnv.c_str()));
  env.push_back(const_cast<char*>(fileEnv.c_str()));
  env.push_back(nullptr);
  // The same test program is run again, and the filter selects only the child test.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=DownloadChild.Run";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()), 0);

  // Kill it once two chunks are on record, in the middle of the third.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // Waits, for at most 20 seconds, until the record shows two finished chunks. Sixty more
  // milliseconds put the child about 120000 bytes into the third chunk.
  while (Clock::now() < deadline && ReadFile(Cfg()).rfind("512000\r\n", 0) != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::int64_t onDisk = static_cast<std::int64_t>(fs::file_size(Tmp()));
  const std::string record = ReadFile(Cfg());
  // The record's offset is the text before the first \r.
  const std::int64_t recorded = std::stoll(record.substr(0, record.find('\r')));
  EXPECT_GE(recorded, 512000);
  // Bytes written to the partial file past the recorded offset may be lost, but never more than
  // one chunk.
  EXPECT_LE(onDisk - recorded, 256000);  // at most one chunk is lost

  server_.ClearRequests();
  // The throttle is set to 0 for the resumed run.
  server_.EditFile("k", [](ServedFile& f) { f.bytesPerSecond = 0; });
  EXPECT_EQ(Run("k"), 2000000);
  // The resumed run must start from the recorded offset, not from the partial file's size, and ask
  // for a full chunk.
  EXPECT_EQ(Ranges().front(),
            "bytes=" + std::to_string(recorded) + "-" + std::to_string(recorded + 255999));
  EXPECT_EQ(Md5FileHex(target_), Md5Hex(bytes));
}

}  // namespace
}  // namespace bv
