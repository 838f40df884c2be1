// Scripts of every grammar through the command-line runner: units without a "#language" line and
// eval texts are read in the grammar of the script that includes or evaluates them, whether the
// script runs from its file, from the parse cache or from a container; templates choose their
// grammar and keep their line numbers.
#include <gtest/gtest.h>

#include "app/cli_harness.h"

namespace bv {
namespace {

using testing::Cli;
using testing::CliResult;

class Grammars : public testing::CliFolder {};

struct GrammarCase {
  const char* grammar;
  const char* unitName;
  const char* unit;  // no "#language" line of its own
  const char* main;
};

// Each unit and each eval text is valid only in its own grammar.
const GrammarCase kGrammars[] = {
    {"js", "u.js", "function twice(x) { return x * 2; }",
     "#language js\r\nimport \"u.js\";\r\necho(twice(21));\r\necho(eval('echo(7 % 4);'));\r\n"},
    {"pascal", "u.pas",
     "function twice(x: integer): integer;\r\nbegin\r\n  Result := x * 2;\r\nend;",
     "#language pascal\r\nuses 'u.pas';\r\nbegin\r\n  echo(twice(21));\r\n"
     "  echo(eval('echo(7 div 2);'));\r\nend.\r\n"},
    {"c", "u.c", "int twice(int x) { return x * 2; }",
     "#language c\r\n#include \"u.c\"\r\necho(twice(21));\r\n"
     "echo(eval(\"int k = 3; echo(k);\"));\r\n"},
    {"basic", "u.vb", "Function twice(x)\r\n  Return x * 2\r\nEnd Function",
     "#language basic\r\nImports \"u.vb\"\r\necho(twice(21))\r\necho(eval(\"echo 7 \\ 2\"))\r\n"},
};

// eval gives "" on success (an empty line), its compile error otherwise.
constexpr const char* kExpected = "42\n3\n\n";

TEST_F(Grammars, UnitsAndEvalTakeTheGrammarOfTheirScript) {
  for (const GrammarCase& c : kGrammars) {
    const std::string src = std::string("src_") + c.grammar;
    Write(src + "/" + c.unitName, c.unit);
    const std::string script = Write(src + "/main.dst", c.main);
    // From the file, then again from the parse cache (the intermediate form).
    for (const char* run : {"file", "cached"}) {
      const CliResult r = Cli({script});
      EXPECT_EQ(r.status, 0) << c.grammar << " " << run << ": " << r.err;
      EXPECT_EQ(r.out, kExpected) << c.grammar << " " << run;
    }
    const std::string out = Path(std::string("out_") + c.grammar);
    const CliResult compiled = Cli({"--compile", Path(src), out});
    ASSERT_EQ(compiled.status, 0) << c.grammar << ": " << compiled.err;
    const CliResult r = Cli({out + "/main.dst"});
    EXPECT_EQ(r.status, 0) << c.grammar << " container: " << r.err;
    EXPECT_EQ(r.out, kExpected) << c.grammar << " container";
  }
}

TEST_F(Grammars, TemplatesWithLineFeedsChooseTheirGrammar) {
  struct Case {
    const char* name;
    const char* page;
    const char* out;
  } cases[] = {
      // (A script file is read trimmed: the last line end goes.)
      {"lf.html", "<?#language pascal?>\n<p><?= 7 div 2 ?></p>\n<br>\n", "<p>3</p>\n<br>"},
      {"crlf.html", "<?#language pascal?>\r\n<p><?= 7 div 2 ?></p>\r\n<br>", "<p>3</p>\r\n<br>"},
      {"basic.html", "<?#language basic?>\n<?= 7 \\ 2 ?>", "3"},
  };
  for (const Case& c : cases) {
    const CliResult r = Cli({Write(c.name, c.page)});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

// The error of an island names the line of the template as written.
TEST_F(Grammars, TemplateErrorsNameTheTemplatesLine) {
  struct Case {
    const char* name;
    const char* page;
  } cases[] = {
      {"js.html", "<h1>a</h1>\n<p>b</p>\n<? var x = ; ?>\n"},
      {"js_crlf.html", "<h1>a</h1>\r\n<p>b</p>\r\n<? var x = ; ?>\r\n"},
      {"pascal.html", "<?#language pascal?>\n<p>b</p>\n<? x := ; ?>\n"},
      {"runtime.html", "<h1>a</h1>\n\n<? throw 'bad'; ?>"},
  };
  for (const Case& c : cases) {
    const CliResult r = Cli({Write(c.name, c.page)});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(", \xE5\x9C\xA8\xE7\xAC\xAC 3 \xE8\xA1\x8C,\xE7\xAC\xAC "),
              std::string::npos)
        << c.name << ": " << r.err;
  }
}

}  // namespace
}  // namespace bv
