/*
 * Tests the run script function and SplitCommandLine. Waiting runs report whether the exit code
 * was non-zero. Non-waiting runs hand URLs and documents to the desktop opener found on PATH, or
 * start programs directly. Terminating the script cuts a wait short.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "library/command_line.h"
#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;
using testing::ReadBytes;
using testing::WriteBytes;
namespace fs = std::filesystem;

TEST(Processes, WaitingRunTellsWhetherTheExitCodeWasNotZero) {
  LibraryScript s;
  struct Case {
    const char* line;
    const char* expected;
  };
  // Each line sits inside a double-quoted script literal, so the escaped quotes reach run as plain
  // quotes around the sh -c text. A missing program and an empty line give False, just as exit
  // code 0 does, while death by signal 9 gives True.
  const Case cases[] = {
      {"sh -c \\\"exit 1\\\"", "True"},
      {"sh -c \\\"exit 0\\\"", "False"},
      {"false", "True"},
      {"true", "False"},
      {"no-such-program-here", "False"},
      {"", "False"},
      {"sh -c \\\"kill -9 $$\\\"", "True"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Eval(std::string("run(\"") + c.line + "\", true)"), c.expected) << c.line;
  }
  // Arguments keep their quoted blanks; the child inherits the current folder.
  EXPECT_EQ(
      s.Run("run('sh -c \"printf %s \\\\\"$0\\\\\" > ' + dir + '/out.txt\" \"two words\"', true);"),
      "");
  EXPECT_EQ(ReadBytes(s.folder / "out.txt"), "two words");
}

TEST(Processes, CommandLinesSplitAsWindowsProgramsReadThem) {
  struct Case {
    const char16_t* line;
    std::vector<UString> args;
  };
  // An odd run of backslashes before a quote halves to literal backslashes and keeps the quote,
  // and an empty quoted pair still yields an empty argument. Two quotes inside quotes give one
  // literal quote, and a line of blanks gives no arguments.
  const Case cases[] = {
      {u"a b  c", {u"a", u"b", u"c"}},
      {u"\"c:\\my dir\\x.exe\" -v", {u"c:\\my dir\\x.exe", u"-v"}},
      {u"a\\\\\\\"b \"\"", {u"a\\\"b", u""}},
      {u"x \"say \"\"hi\"\"\"", {u"x", u"say \"hi\""}},
      {u"  ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.args) << TextToUtf8(c.line);
  }
}

TEST(Processes, OpenHandsDocumentsToTheDesktopAndStartsPrograms) {
  LibraryScript s;
  // A stand-in for the desktop's opener that records what it was asked to open.
  const fs::path bin = s.folder.path() / "bin";
  fs::create_directories(bin);
  // The opener script written here saves its first argument to the opened file and is placed first
  // on PATH. PATH is restored at the end of the test.
  WriteBytes((bin / "xdg-open").string(),
             "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (s.folder / "opened") + "\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  WriteBytes(s.folder / "prog.sh", "#!/bin/sh\ntouch \"" + (s.folder / "ran") + "\"\n");
  fs::permissions(s.folder.path() / "prog.sh", fs::perms::owner_all);
  WriteBytes(s.folder / "doc.txt", "x");
  const std::string savedPath = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
  // Polls up to 200 times at 10 ms, about two seconds.
  auto waitFor = [](const fs::path& p) {
    for (int i = 0; i < 200 && !fs::exists(p); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p);
  };
  EXPECT_EQ(s.Eval("run('http://example.com/a b')"), "True");
  EXPECT_TRUE(waitFor(s.folder.path() / "opened"));
  // The file can exist before printf has finished writing, so a short pause comes before reading
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadBytes(s.folder / "opened"), "http://example.com/a b");
  fs::remove(s.folder.path() / "opened");
  // A backslash path in different case still reaches the opener as the existing file's real path.
  EXPECT_EQ(s.Eval("run(dir + '\\\\DOC.txt', false, false)"), "True");
  EXPECT_TRUE(waitFor(s.folder.path() / "opened"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadBytes(s.folder / "opened"), s.folder / "doc.txt");
  EXPECT_EQ(s.Eval("run(dir + '/prog.sh')"), "True");
  EXPECT_TRUE(waitFor(s.folder.path() / "ran"));
  EXPECT_EQ(s.Eval("run(dir + '/missing.txt')"), "False");
  ::setenv("PATH", savedPath.c_str(), 1);
}

TEST(Processes, StoppingTheScriptEndsTheWait) {
  LibraryScript s;
  // The stop comes 200 ms in, while the sleep 30 child is being waited on. Run then reports no
  // error, echo never runs, and the whole test ends well under five seconds.
  std::thread stopper([&s] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s.script.Terminate();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.Run("run('sleep 30', true); echo('after');"), "");
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace bv::library
