/*
 * Runs scripts through the command-line runner in a fresh temporary folder and checks the exit
 * status and both output streams. The four grammars must give the same library results, and a
 * library error must reach stderr with the call's line and column. Without BV_WITH_RUNNER, both
 * tests skip.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "library/library_harness.h"

#ifdef BV_WITH_RUNNER
#include "app/runner_cli.h"
#endif

namespace bv::library {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Writes the source to script.txt inside the folder, then passes --home, the file and
// dir=<folder>, so the home and the scripts' dir variable name one place. Without the runner it
// returns status -1.
Outcome RunScript(const TempFolder& folder, const std::string& source) {
#ifdef BV_WITH_RUNNER
  const std::string file = folder / "script.txt";
  WriteBytes(file, source);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCommandLine(
      {"--home", folder.path().string(), file, "dir=" + folder.path().string()}, out, err);
  return {status, out.str(), err.str()};
#else
  (void)folder;
  (void)source;
  return {-1, "", ""};
#endif
}

// The same library calls written in each grammar, run by the command-line runner: relative
// names of savefile and the ini functions lie below --home, others below the current folder.
TEST(RunnerGrammars, LibraryFunctionsAnswerInEveryGrammar) {
#ifndef BV_WITH_RUNNER
  GTEST_SKIP() << "the command-line runner is not part of this build";
#endif
  struct Case {
    const char* grammar;
    const char* source;
  };
  // Expected pieces: split and join give a/b, and posex finds B in abc at 1-based position 2
  // regardless of case. Replace gives xAx, and isdir is True because savefile created data below
  // the home. readini finds k under S despite the different case, intsort orders 3,1,2 as 1,2,3,
  // free(0) gives 0, and readfile returns the saved character.
  const Case cases[] = {
      {"js",
       "#language js\n"
       "var a = split('a||b');\n"
       "var b = split('3||1||2'); intsort(b);\n"
       "savefile('data/x.txt', '\u4E2D', false, 3); saveini('data/x.ini', 'S', 'k', 'v');\n"
       "echo(join('/', a) + ' ' + posex('B', 'abc') + ' ' + replace('aAa', 'a', 'x', false) + ' ' "
       "+\n"
       "  strtointdef('5') + ' ' + isdir(dir + '/data') + ' ' + readini('data/x.ini', 's', 'K') + "
       "' ' +\n"
       "  join(',', b) + ' ' + free(0) + ' ' + readfile(dir + '/data/x.txt', 0));\n"},
      {"pascal",
       "#language pascal\n"
       "var a, b: variant;\n"
       "begin\n"
       "  a := split('a||b');\n"
       "  b := split('3||1||2'); intsort(b);\n"
       "  savefile('data/x.txt', '\u4E2D', false, 3); saveini('data/x.ini', 'S', 'k', 'v');\n"
       "  echo(join('/', a) + ' ' + posex('B', 'abc') + ' ' + replace('aAa', 'a', 'x', false) + ' "
       "' +\n"
       "    strtointdef('5') + ' ' + isdir(dir + '/data') + ' ' + readini('data/x.ini', 's', 'K') "
       "+\n"
       "    ' ' + join(',', b) + ' ' + free(0) + ' ' + readfile(dir + '/data/x.txt', 0));\n"
       "end.\n"},
      {"c",
       "#language c\n"
       "variant a = split(\"a||b\");\n"
       "variant b = split(\"3||1||2\"); intsort(b);\n"
       "savefile(\"data/x.txt\", \"\u4E2D\", false, 3); saveini(\"data/x.ini\", \"S\", \"k\", "
       "\"v\");\n"
       "echo(join(\"/\", a) + \" \" + posex(\"B\", \"abc\") + \" \" + replace(\"aAa\", \"a\", "
       "\"x\", false) +\n"
       "  \" \" + strtointdef(\"5\") + \" \" + isdir(dir + \"/data\") + \" \" +\n"
       "  readini(\"data/x.ini\", \"s\", \"K\") + \" \" + join(\",\", b) + \" \" + free(0) + \" \" "
       "+\n"
       "  readfile(dir + \"/data/x.txt\", 0));\n"},
      {"basic",
       "#language basic\n"
       "Dim a = split(\"a||b\")\n"
       "Dim b = split(\"3||1||2\") : intsort(b)\n"
       "savefile(\"data/x.txt\", \"\u4E2D\", False, 3) : saveini(\"data/x.ini\", \"S\", \"k\", "
       "\"v\")\n"
       "echo(join(\"/\", a) & \" \" & posex(\"B\", \"abc\") & \" \" & replace(\"aAa\", \"a\", "
       "\"x\", False) & _\n"
       "  \" \" & strtointdef(\"5\") & \" \" & isdir(dir & \"/data\") & \" \" & _\n"
       "  readini(\"data/x.ini\", \"s\", \"K\") & \" \" & join(\",\", b) & \" \" & free(0) & \" \" "
       "& _\n"
       "  readfile(dir & \"/data/x.txt\", 0))\n"},
  };
  for (const Case& c : cases) {
    // A new folder per grammar, so no case sees another's data folder.
    TempFolder folder;
    const Outcome r = RunScript(folder, c.source);
    EXPECT_EQ(r.status, 0) << c.grammar << ": " << r.err;
    // The output ends with a newline after the echoed text.
    EXPECT_EQ(r.out, "a/b 2 xAx 5 True v 1,2,3 0 \u4E2D\n") << c.grammar;
  }
}

// A script error inside a library call reaches the runner with its position.
TEST(RunnerGrammars, LibraryErrorsCarryTheCallPosition) {
#ifndef BV_WITH_RUNNER
  GTEST_SKIP() << "the command-line runner is not part of this build";
#endif
  TempFolder folder;
  const Outcome r =
      RunScript(folder, "#language pascal\nbegin\n  createobject('Shell.Application');\nend.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "MainThread:Runtime error(Automation objects (COM) are not available on this system, "
            "ProgID: \"Shell.Application\"), \xE5\x9C\xA8\xE7\xAC\xAC 3 \xE8\xA1\x8C,"
            "\xE7\xAC\xAC 3 \xE4\xB8\xAA\xE5\xAD\x97\xE7\xAC\xA6\n");
}

}  // namespace
}  // namespace bv::library
