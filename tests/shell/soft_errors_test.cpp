// Errors escaping an event handler: the "error" log line, the message while debugging, and the
// ".dll" noise that is dropped.
#include "shell/soft_errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/utf8.h"
#include "text/app_path.h"

namespace bv::shell {
namespace {

namespace fs = std::filesystem;

// The type lives in this anonymous namespace, so the log must show its full demangled name.
struct DiskFull : std::runtime_error {
  DiskFull() : std::runtime_error("no space left on device") {}
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SoftErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("bv-soft-errors-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    SetAppPath(Utf8ToText(folder_.string() + "/"));
    // The hook reports the fixture's debug level and records shown messages instead of displaying
    // them. It is installed after the app path is set, and error.log is written in that folder.
    InstallSoftErrorHook(
        {[this] { return debugLevel_; }, [this](const UString& text) { shown_.push_back(text); }});
  }
  void TearDown() override {
    // An empty hook is installed so that later tests never call into a destroyed fixture.
    InstallSoftErrorHook({});
    fs::remove_all(folder_);
  }
  std::string Log() const { return ReadAll(folder_ / "error.log"); }

  fs::path folder_;
  int debugLevel_ = 0;
  std::vector<UString> shown_;
};

TEST_F(SoftErrors, AnEscapingErrorIsLoggedWithItsClassAndTheHandlerReturns) {
  RunGuarded([] { throw DiskFull(); });
  // A thrown value that is not a std::exception is logged as std::runtime_error with "unknown
  // error".
  RunGuarded([] { throw 42; });
  const std::string log = Log();
  // A log line has a closing bracket, the class name, a colon and the message, and ends with CRLF.
  EXPECT_NE(log.find("]bv::shell::(anonymous namespace)::DiskFull:no space left on device\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("]std::runtime_error:unknown error\r\n"), std::string::npos) << log;
  EXPECT_TRUE(shown_.empty()) << "no message box unless debugging";
}

TEST_F(SoftErrors, DebuggingShowsTheMessageAndDllNoiseIsDropped) {
  debugLevel_ = 1;
  RunGuarded([] { throw std::out_of_range("index 7"); });
  // Text mentioning ".dll" is neither shown nor logged, even while debugging.
  RunGuarded([] { throw std::runtime_error("cannot load sqlite3.dll"); });
  EXPECT_EQ(shown_, std::vector<UString>{u"soft error:index 7"});
  const std::string log = Log();
  EXPECT_NE(log.find("]std::out_of_range:index 7\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("sqlite3.dll"), std::string::npos) << log;
}

}  // namespace
}  // namespace bv::shell
