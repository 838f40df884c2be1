// ".dst" containers through the command-line runner: compiling ordinary rules, and damaged
// containers, which are compile errors and never run.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "app/cli_harness.h"
#include "base/ustring.h"
#include "text/gzip.h"

namespace bv {
namespace {

using testing::Cli;
using testing::CliResult;

class Containers : public testing::CliFolder {
 protected:
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// A rule compiles into a container exactly as it runs: the predefined objects and start
// variables are known, and its units are read as the runner reads them (here: code page 936).
TEST_F(Containers, OrdinaryRulesCompile) {
  Write("src/gbk.js", "var word = '\xD6\xD0\xCE\xC4';");  // "中文" in code page 936
  Write("src/rule.dst",
        "#language js\r\nimport \"gbk.js\";\r\n"
        "var all = [_Get, _RegExp, _SELF, _Request, _Parent, _AppPath, _ThreadName, _ScriptPath,"
        " _Version];\r\necho(all.length + word);\r\n");
  const CliResult compiled = Cli({"--compile", Path("src"), Path("out")});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  const CliResult r = Cli({Path("out/rule.dst")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "9\xE4\xB8\xAD\xE6\x96\x87\n");
  // A missing unit is the file's compile error, not a container without it.
  Write("bad/broken.dst", "#language js\r\nimport \"gone.js\";\r\necho(1);\r\n");
  const CliResult failed = Cli({"--compile", Path("bad"), Path("out2")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("broken.dst:Unit not found: 'gone.js'"), std::string::npos)
      << failed.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out2/broken.dst")));
}

// Whatever the damage, the runner reports a compile error naming the file, prints nothing of
// the container and ends with status 1.
TEST_F(Containers, DamagedContainersAreCompileErrors) {
  Write("src/rule.dst", "#language js\r\necho('intact');\r\n");
  struct Case {
    const char* name;
    int version;
    std::function<void(std::string& content)> damage;  // of the uncompressed content
    bool cut;                                          // the file cut in half
  } cases[] = {
      {"key1.dst", 1, [](std::string& t) { t[20] = t[20] == 'a' ? 'b' : 'a'; }, false},
      {"key2.dst", 2, [](std::string& t) { t[20] = t[20] == 'a' ? 'b' : 'a'; }, false},
      {"key3.dst", 3, [](std::string& t) { t[20] = t[20] == 'a' ? 'b' : 'a'; }, false},
      {"cut.dst", 3, nullptr, true},
  };
  for (const Case& c : cases) {
    const std::string out = Path("out" + std::to_string(c.version));
    ASSERT_EQ(Cli({"--compile", Path("src"), out, "--version", std::to_string(c.version)}).status,
              0);
    const std::string container = Read(out + "/rule.dst");
    ASSERT_EQ(Cli({out + "/rule.dst"}).out, "intact\n") << c.name;
    std::string bytes = container;
    if (c.damage) {
      std::string content;
      ASSERT_EQ(Gunzip(container, content), GunzipStatus::kOk);
      c.damage(content);
      bytes = gzencode(content);
    }
    if (c.cut) bytes.resize(bytes.size() / 2);
    const std::string file = Write(c.name, bytes);
    const CliResult r = Cli({file});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.rfind("MainProc:Damaged script container \"" + file + "\": ", 0), 0u)
        << c.name << ": " << r.err;
  }
}

}  // namespace
}  // namespace bv
