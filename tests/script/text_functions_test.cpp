/*
 * Checks the script's text functions through RunJs, which runs a js script and returns its echoed
 * lines and reported errors. The regex, HTML and URL helpers are judged by their results. A bad
 * expression or a missing callback name stops the script after one error. The pick, callback and
 * split functions call a script function once for each match or piece.
 */
#include "script/text_functions.h"

#include <gtest/gtest.h>

#include "run_harness.h"

namespace bv {
namespace {

using testing::RunJs;
using Lines = std::vector<UString>;

TEST(TextFunctions, RegexFunctionsAndNulls) {
  auto run = RunJs(
      uR"js(
    echo(regmatch('ab12', '\\d+') + '|' + regmatch('ab12', '\\d+', 0) + '|' +
         regmatch('ab12', 'abc', 0) + '|' + regmatch('x', '(?<n>x)', 'n') + '|' +
         regmatch('x', '(?<n>x)', true) + '|' + regmatch('AB', '/ab/i', '0'));
    echo(regmatchs('ab12', '/z/i||(\\d)(\\d)', 2) + '|' + regreplace('a1b22', '\\d+', '#') + '|' +
         regreplaces('abc', 'a||1||c') + '|[' + regreplace(null, 'a', 'b') + ']');
    echo(html2txt('<p>one</p><p>two &amp; three</p>', 1));
    echo(MatchURL('<a data-id="4711">', 'http://s/a/1.html', '/b/{data-id="(\\d+)"}.html'));
  )js");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  ASSERT_EQ(run.output.size(), 4u);
  // With no group argument, regmatch gives back the expression text. A group number or name picks
  // that group, while true and a failed match give empty. The /ab/i form ignores case.
  EXPECT_EQ(run.output[0], u"\\d+|12||x||AB");
  // '||' joins expressions that are tried in turn, so '/z/i' fails and the digit pair matches. A
  // null text comes back empty.
  EXPECT_EQ(run.output[1], u"2|a#b#|1b|[]");
  EXPECT_NE(run.output[2].find(u"two & three"), UString::npos) << TextToUtf8(run.output[2]);
  EXPECT_EQ(run.output[3], u"http://s/b/4711.html");
}

TEST(TextFunctions, EngineErrorsAreReportedAndStopTheScript) {
  struct Case {
    const char16_t* call;
    const char16_t* report;  // the start of the error message
  } cases[] = {
      {u"regreplace('abc', '(reg)(', 'x')", u"check it regex:(reg)(;"},
      {u"regreplaces('abc', '(reg)[||x')", u"check it regex:(reg)[||x;"},
      {u"regpick('cb', 'abc', '(')", u"check it regex:(;"},
      {u"MatchURL('abc', 'http://s/', '{(\\\\d+}')", u"check it regex:{(\\d+};"},
      {u"regpick('missing', 'abc', 'b')",
       u"cant find callback\uff1amissing\uff0cPlease Check again."},
      {u"splitcallback('missing', 'abc')",
       u"cant find callback\uff1amissing\uff0cPlease Check again."},
  };
  for (const auto& c : cases) {
    auto run =
        RunJs(u"function cb(r, s) { }\r\necho('before'); " + UString(c.call) + u"; echo('after');");
    EXPECT_EQ(run.output, Lines{u"before"}) << TextToUtf8(c.call);
    ASSERT_EQ(run.errors.size(), 1u) << TextToUtf8(c.call);
    EXPECT_EQ(run.errors[0].rfind(c.report, 0), 0u) << TextToUtf8(run.errors[0]);
  }
}

TEST(TextFunctions, CallbacksOverMatchesAndPieces) {
  auto run = RunJs(
      uR"(
    var out = '';
    function two(r, s) { out = out + s + ':' + r.SubMatchs[1] + ';'; }
    function three(i, s, p) { out = out + i + s + p + ';'; }
    function withPara(r, s, p) { out = out + s + p + ';'; }
    regpick('two', 'a1 b2', '([a-z])\\d', 'unseen'); echo(out); out = '';
    regcallback('withPara', 'a1 b2', '\\d', 'P'); echo(out); out = '';
    splitpick('three', 'x||y', '||', '!'); echo(out); out = '';
    splitcallback('three', 'a1b22c', '(reg)\\d+'); echo(out); out = '';
    splitpick('three', 'abc', '(reg)('); echo('[' + out + ']');
    var n = 0;
    function stopper(r, s) { n = n + 1; echo(n); if (n == 2) stop(); }
    regpick('stopper', 'aaaaa', 'a');
  )");
  // Split callbacks get the piece's index first, counting from 0. A bad split expression calls
  // nothing. stop() inside a callback ends the script after the second of five matches.
  EXPECT_EQ(run.output,
            (Lines{u"a1:a;b2:b;", u"1P;2P;", u"0x!;1y!;", u"0a;1b;2c;", u"[]", u"1", u"2"}));
  // A bad split expression is reported, and the script goes on.
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_EQ(run.errors[0].rfind(u"check it regex:(;", 0), 0u);
}

}  // namespace
}  // namespace bv
