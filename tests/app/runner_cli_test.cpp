#include "app/runner_cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    dir_ = fs::temp_directory_path() / ("bv_cli_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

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
  EXPECT_EQ(r.out, "2 https://www.example.com/b/12/1002.html One\nStorm\n");
}

TEST_F(RunnerCli, TemplatesKeepQuotesAndBackslashes) {
  std::string page = Write("page.html", "<a title=\"x\\n\">'<?=v?>'</a>\r\nC:\\dir\\");
  Result r = Cli({page, "v=ok"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<a title=\"x\\n\">'ok'</a>\r\nC:\\dir\\");
}

TEST_F(RunnerCli, ErrorsGoToStandardErrorWithStatusOne) {
  Result r = Cli({"-e", "echo('before'); throw 'bad';"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_NE(r.err.find("MainThread:Runtime error(bad)"), std::string::npos) << r.err;
  EXPECT_EQ(Cli({"-e", "var = ;"}).status, 1);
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
  Result compiled = Cli({"--compile", (dir_ / "src").string(), target, "--version", "3"});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  std::ifstream in(dir_ / "out/rule.dst", std::ios::binary);
  ASSERT_EQ(in.get(), 0x1F);  // a gzip container, not the source
  EXPECT_EQ(Cli({target + "/rule.dst"}).out, "from container\n");
  EXPECT_EQ(Cli({target + "/sub/two.dst"}).out, "2\n");
  Write("bad/broken.dst", "#language js\r\nvar = ;");
  Result failed = Cli({"--compile", (dir_ / "bad").string(), (dir_ / "out2").string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("broken.dst"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace bv
