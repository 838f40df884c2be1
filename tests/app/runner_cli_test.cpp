/*
 * Tests the command-line front end by calling RunCommandLine in-process, with string streams
 * standing in for standard output and error, and checking the status it returns. The fixture gives
 * each process a temporary folder, and Write puts script and page files into it. The cases cover
 * the four script grammars with name=value parameters, the novel matchers, templates, compiled
 * containers, the home folder, Ctrl-C and failures. Statuses used are 0 for success, 1 for a
 * script or compile error, 2 for bad options or files and 130 for an interrupt. The out-of-memory
 * case runs in a forked child so its address-space cap can't touch the test process.
 */
#include "app/runner_cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace bv {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

class RunnerCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process, shared by the fixture's tests one after another; TearDown deletes it
    // after each.
    dir_ = fs::temp_directory_path() / ("bv_cli_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    // Binary mode so CRLF and backslashes reach the file exactly as written.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// Trailing name=value arguments become script variables; Pascal joins with +, BASIC with &.
TEST_F(RunnerCli, RunsCodeInEveryGrammarWithParameters) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-e", "echo('hi ' + who);", "who=you"}, "hi you\n"},
      {{"--lang", "pascal", "-e", "echo('n=' + n);", "n=3"}, "n=3\n"},
      {{"--lang", "basic", "-e", "echo(\"b\" & x)", "x=1"}, "b1\n"},
      {{"--lang", "c", "-e", "int a = 2; echo(a * 21);"}, "42\n"},
  };
  for (const auto& c : cases) {
    Result r = Cli(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
}

TEST_F(RunnerCli, NovelMatchersAreScriptFunctions) {
  Result r = Cli({"-e",
                  "var u = []; var t = []; var v = [];"
                  "var n = MatchChapters(u, t, v, '<a href=\"1001.html\">One</a>"
                  "<a href=\"1002.html\">Two</a>', 'https://www.example.com/b/12/');"
                  "echo(n + ' ' + u[1] + ' ' + t[0]);"
                  "echo(MatchTitle('<title>Storm-Site</title><h1>Storm</h1>'));"});
  EXPECT_EQ(r.status, 0) << r.err;
  // u holds links resolved against the base URL, so u[1] is the base plus 1002.html; t[0] is the
  // first link text. MatchTitle must give the h1 text, not the longer title tag.
  EXPECT_EQ(r.out, "2 https://www.example.com/b/12/1002.html One\nStorm\n");
}

TEST_F(RunnerCli, TemplatesKeepQuotesAndBackslashes) {
  std::string page = Write("page.html", "<a title=\"x\\n\">'<?=v?>'</a>\r\nC:\\dir\\");
  Result r = Cli({page, "v=ok"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the <?=v?> tag is replaced; the escaped quote, the \n inside the attribute, CRLF and
  // trailing backslashes pass through unchanged.
  EXPECT_EQ(r.out, "<a title=\"x\\n\">'ok'</a>\r\nC:\\dir\\");
}

TEST_F(RunnerCli, ErrorsGoToStandardErrorWithStatusOne) {
  Result r = Cli({"-e", "echo('before'); throw 'bad';"});
  EXPECT_EQ(r.status, 1);
  // Output made before the throw still reaches standard output.
  EXPECT_EQ(r.out, "before\n");
  EXPECT_NE(r.err.find("MainThread:Runtime error(bad)"), std::string::npos) << r.err;
  // The position counts the code's own lines.
  Result syntax = Cli({"-e", "echo(1);\nvar = ;"});
  EXPECT_EQ(syntax.status, 1);
  EXPECT_NE(syntax.err.find("在第 2 行"), std::string::npos) << syntax.err;
  // Option and file problems give status 2, distinct from script errors at status 1.
  EXPECT_EQ(Cli({"--bogus"}).status, 2);
  EXPECT_EQ(Cli({(dir_ / "missing.js").string()}).status, 2);
  Result help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: brivet-run"), std::string::npos);
}

TEST_F(RunnerCli, CompiledContainersRunLikeTheirSource) {
  Write("src/rule.dst", "#language pascal\r\necho('from ' + 'container');");
  Write("src/sub/two.dst", "#language js\r\necho(2);");
  const std::string target = (dir_ / "out").string();
  // Every .dst under src is compiled into target, keeping subfolders such as sub/two.dst.
  Result compiled = Cli({"--compile", (dir_ / "src").string(), target, "--version", "3"});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  std::ifstream in(dir_ / "out/rule.dst", std::ios::binary);
  ASSERT_EQ(in.get(), 0x1F);  // a gzip container, not the source
  EXPECT_EQ(Cli({target + "/rule.dst"}).out, "from container\n");
  EXPECT_EQ(Cli({target + "/sub/two.dst"}).out, "2\n");
  Write("bad/broken.dst", "#language js\r\nvar = ;");
  Result failed = Cli({"--compile", (dir_ / "bad").string(), (dir_ / "out2").string()});
  EXPECT_EQ(failed.status, 1);
  // A failing compile names the file that broke it.
  EXPECT_NE(failed.err.find("broken.dst"), std::string::npos) << failed.err;
}

// The installation folder: --home, else $BRIVET_HOME, else the program's own folder.
TEST_F(RunnerCli, HomeComesFromTheOptionOrBrivetHome) {
  const std::string env = (dir_ / "env").string();
  const std::string option = (dir_ / "option").string();
  ::setenv("BRIVET_HOME", env.c_str(), 1);
  // _AppPath always ends with a slash after the home folder.
  EXPECT_EQ(Cli({"-e", "echo(_AppPath);"}).out, env + "/\n");
  EXPECT_EQ(Cli({"--home", option, "-e", "echo(_AppPath);"}).out, option + "/\n");
  ::unsetenv("BRIVET_HOME");
  const std::string own = Cli({"-e", "echo(_AppPath);"}).out;
  // With no option and no variable, the home is the program's folder; the test only checks it
  // isn't the old variable's value.
  EXPECT_NE(own, env + "/\n");
  EXPECT_EQ(own.back(), '\n');
}

// A no-op handler, so a SIGINT that lands before the runner installs its own handler doesn't end
// the test process.
extern "C" void IgnoreInterrupt(int) {}

// Ctrl-C stops the script, also code it runs through eval and funcall, and the status says so.
TEST_F(RunnerCli, CtrlCStopsTheScriptWithStatus130) {
  const std::vector<std::string> scripts[] = {
      {"-e", "while (true) {}"},
      {"-e", "eval('function spin() { while (true) {} }'); funcall('spin');"},
      {"-e", "eval('while (true) {}');"},
      {"-e", "eval(\"eval('function deep() { while (true) {} }'); funcall('deep');\");"},
      {"--lang", "pascal", "-e", "begin eval('while true do ;'); end."},
  };
  // SIGINT is sent until the run ends; before the runner takes it, it is ignored.
  auto previous = std::signal(SIGINT, IgnoreInterrupt);
  for (const auto& args : scripts) {
    std::atomic<bool> done{false};
    std::thread interrupter([&done] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The signal is sent again every 50 ms because a single early one can fall into
        // IgnoreInterrupt and be lost.
        if (!done) ::kill(::getpid(), SIGINT);
      }
    });
    Result r = Cli(args);
    done = true;
    interrupter.join();
    // 130 is 128 plus SIGINT's number 2; the interrupt writes nothing to standard error.
    EXPECT_EQ(r.status, 130) << args.back() << ": " << r.err;
    EXPECT_EQ(r.err, "") << args.back();
  }
  std::signal(SIGINT, previous);
}

// A failed savefile is the script's error at the call: the script goes on, the user is told.
TEST_F(RunnerCli, FailedSavefileIsReportedWithItsPosition) {
  Write("blocker", "a file where a folder would have to be");
  std::string script = Write("save.js",
                             "#language js\r\n"
                             "var ok = savefile(dir + '/blocker/x.txt', 'body');\r\n"
                             "echo('after ' + ok);");
  Result r = Cli({script, "dir=" + dir_.string()});
  EXPECT_EQ(r.status, 1);
  // savefile returns False and the script goes on to echo, yet the run still ends with status 1.
  EXPECT_EQ(r.out, "after False\n");
  const std::string position = "\xE5\x9C\xA8\xE7\xAC\xAC 2 \xE8\xA1\x8C,\xE7\xAC\xAC 10 ";
  EXPECT_EQ(
      r.err.rfind(
          "MainThread:Runtime error(Cannot write file \"" + dir_.string() + "/blocker/x.txt\"", 0),
      0u)
      << r.err;
  EXPECT_NE(r.err.find(position), std::string::npos) << r.err;
}

// Running out of memory is a runtime error of the script, which try can catch; the size limit
// makes a runaway text fail long before.
TEST_F(RunnerCli, TooBigValuesAreRuntimeErrors) {
  const std::string doubling = "var t = 'ab'; for (var i = 0; i < 40; i++) t = t + t;";
  // Each pass doubles t, so its length after i passes is 2^(i+2); the nineteenth pass gives
  // 1,048,576 characters, past the 1,000,000 limit.
  Result limited = Cli({"--max-size", "1000000", "-e", doubling});
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.err.find("MainThread:Runtime error(Text too long: the limit is 1000000 "
                             "characters)"),
            std::string::npos)
      << limited.err;
  Result caught = Cli({"--max-size", "1000000", "-e",
                       "try { " + doubling + " } catch (e) { echo('caught ' + e); }"});
  EXPECT_EQ(caught.status, 0) << caught.err;
  // The caught error's text is the message without the runtime-error prefix.
  EXPECT_EQ(caught.out, "caught Text too long: the limit is 1000000 characters\n");
  // A limit of zero is rejected as a bad option.
  EXPECT_EQ(Cli({"--max-size", "0", "-e", "echo(1);"}).status, 2);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Without the limit, the allocation itself fails (address space capped in a child process): the
// script ends with a runtime error, the process goes on.
TEST_F(RunnerCli, OutOfMemoryIsARuntimeError) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The address-space cap is set only in the forked child, so the parent test process keeps its
  // normal memory.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeEnds[0]);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // statm's first field is the program's total size in pages; the cap is that size plus 384 <<
    // 20 bytes, 384 MiB of room.
    const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (384ull << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    // A limit of 100000000000 characters is far more than 384 MiB can hold, so the allocation
    // fails before the size check does.
    Result r = Cli({"--max-size", "100000000000", "-e",
                    "var t = 'ab'; for (var i = 0; i < 40; i++) t = t + t; echo('never');"});
    // Status, output and errors are sent to the parent as status|out|err over the pipe.
    const std::string report = std::to_string(r.status) + "|" + r.out + "|" + r.err;
    (void)!::write(pipeEnds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  // Reads until end of file, which comes once the child exits and its write end closes; the
  // parent's own write end was closed just before.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal, for example by a crash from the failed allocation, fails here
  // instead of passing silently.
  ASSERT_TRUE(WIFEXITED(status)) << "the child died: " << report;
  // "1||" means status 1 and empty output: 'never' was not echoed.
  EXPECT_EQ(report.substr(0, 3), "1||") << report;
  EXPECT_NE(report.find("MainThread:Runtime error(Out of memory), "), std::string::npos) << report;
}
#endif

}  // namespace
}  // namespace bv
