/*
 * Tests script functions that run code or reach script state: eval, funcall and call, application
 * variables and createobject. It also tests the text functions. Results are compared as echoed
 * text, and failures come back as the harness's error line with line and column.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "library/library_harness.h"

namespace bv::library {
namespace {

using testing::LibraryScript;

TEST(ScriptFunctions, EvalReportsCompileErrorsWithLineAndColumn) {
  LibraryScript s;
  const std::string out = s.Eval("eval('var x = ;\\r\\n')");
  EXPECT_NE(out.find(", \u5728\u7B2C 1 \u884C,\u7B2C 9"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with(" \u4E2A\u5B57\u7B26")) << out;
  // A failed eval leaves nothing behind; run-time errors of a good one are swallowed.
  EXPECT_EQ(s.Run("eval('function bad( {'); echo(funexists('bad'));"), "False");
  EXPECT_EQ(s.Run("echo('[' + eval('var z = 1 / 0;') + ']');"), "[]");
}

TEST(ScriptFunctions, StoppingTheCallerStopsCodeRunningInEval) {
  LibraryScript s;
  // Waits until the script is running, gives eval's endless loop time to start, then terminates.
  // The loop inside eval stops, and the script ends in the terminated state.
  std::thread stopper([&s] {
    while (!s.script.IsRunning())
      std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.script.Terminate();
  });
  s.Run("eval('while (true) {}'); echo('after');");
  stopper.join();
  EXPECT_TRUE(s.script.IsTerminated());
}

TEST(ScriptFunctions, EvalUsesTheCallersGrammarAndItsItemsStayVisible) {
  // The #language line wins over the js passed to Run. eval's text runs as Pascal, where '' inside
  // a literal is one quote, and eval returns empty text.
  LibraryScript s;
  // Pascal text runs between "begin" and "end.".
  EXPECT_EQ(s.Run("#language pascal\n"
                  "var r: string;\n"
                  "begin\n"
                  "  r := eval('echo(''P'');');\n"
                  "  echo('[' + r + ']');\n"
                  "end.",
                  "js"),
            "P[]");
  // Items that eval defines stay in the caller: inc(1) gives 2, and shared is set.
  EXPECT_EQ(s.Run("eval('var shared = 41; function inc(v) { return v + 1; }');"
                  " echo(funcall('inc', 1) + ' ' + isset('shared'));"),
            "2 True");
}

TEST(ScriptFunctions, FuncallPassesSevenArgumentsAndWritesThemBack) {
  LibraryScript s;
  // call finds nine regardless of case. Arguments b to f give 23456, h takes its default H, and i
  // lies past the seven passed, so it stays empty. The new values of a and g are written back into
  // p1 and p7, giving AG.
  EXPECT_EQ(s.Run("function nine(a, b, c, d, e, f, g, h = 'H', i) {"
                  "  a = 'A'; g = 'G'; return '' + b + c + d + e + f + h + '[' + i + ']'; }"
                  " var p1 = 1, p7 = 7;"
                  " var r = call('NINE', p1, 2, 3, 4, 5, 6, p7);"
                  " echo(r + ' ' + p1 + p7);"),
            "23456H[] AG");
  // An error inside the called function is swallowed: the result stays 0.
  EXPECT_EQ(s.Run("function boom() { throw 'x'; } echo(funcall('boom'));"), "0");
  // Omitted arguments arrive as empty text.
  EXPECT_EQ(s.Run("function kind(v) { return v === ''; } echo(funcall('kind'));"), "True");
}

TEST(ScriptFunctions, AppVariablesAreSharedThroughTheUnitAndReadableByName) {
  LibraryScript a;
  LibraryScript b;
  // Both scripts share a's unit, so a variable set by one is seen by the other, through GetAppVar
  // and as a bare name. The second argument is the default returned while x is unset.
  b.script.SetParent(&a.unit);
  EXPECT_EQ(a.Eval("GetAppVar('x', 5)"), "5");
  EXPECT_EQ(a.Run("SetAppVar('x', 'set');"), "");
  // After this, an application variable named like a unit function or constant does not hide it:
  // split still works and MAXINT keeps its value.
  EXPECT_EQ(b.Eval("GetAppVar('x', 5) + x"), "setset");
  // Functions and constants of the unit keep their meaning.
  EXPECT_EQ(a.Run("SetAppVar('split', 1); SetAppVar('MAXINT', 0); echo(split('a||b').length + ' ' "
                  "+ MAXINT);"),
            "2 2147483647");
  EXPECT_EQ(a.Eval("GetAppVar('nothing', null) == null"), "True");
}

TEST(ScriptFunctions, CreateObjectRaisesAtTheCall) {
  LibraryScript s;
  EXPECT_EQ(s.Run("var a = 1;\n  var o = createobject('Word.Application');"),
            "error 2:7: Automation objects (COM) are not available on this system, ProgID: "
            "\"Word.Application\"");
}

TEST(TextFunctions, SplitReplaceAndSearchCases) {
  LibraryScript s;
  struct Case {
    const char* expression;
    const char* expected;
  };
  // 0x1F is 31 and $10 is 16, so 31 + 16 - 5 = 42. 2147483648 is past the 32-bit maximum, so the
  // default -1 comes back. Replace matches run left to right without overlap: aaa with aa becomes
  // ba.
  const Case cases[] = {
      {"join('/', split('a||b'))", "a/b"},
      {"join('/', explode('||', 'a||b'))", "a/b"},
      {"join('/', split(''))", ""},
      {"implode(',', [])", ""},
      {"implode('', ['a', 'b'])", "ab"},
      {"replace('aAa', 'a', 'x', true, false)", "xAa"},
      {"replace('aAa', 'a', 'x', false, true)", "xAx"},
      {"replace('aaa', 'aa', 'b')", "ba"},
      {"replace('abc', '', 'x')", "abc"},
      {"replace('abc', null, 'x')", "abc"},
      {"replace('', 'a', 'x')", ""},
      {"'' + posex('x', 'abc') + posex('', '')", "00"},
      {"sqlquot('')", "''"},
      {"strtointdef('0x1F') + strtointdef('$10') + strtointdef('-5')", "42"},
      {"strtointdef('2147483648', -1)", "-1"},
      {"isnumeric(' 7') + ' ' + isnumeric('7 ') + ' ' + isnumeric('')", "True False False"},
      {"cutstr('abcdef', '3')", ""},
      {"cutstr('abc', 5, '...')", "abc"},
      {"'' + low([]) + high(['a'])", "00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Eval(c.expression), c.expected) << c.expression;
  }
}

TEST(TextFunctions, RandomValuesStayInTheirRanges) {
  LibraryScript s;
  // rand(10) yields 0 to 9, and 2000 draws make reaching both ends near certain.
  EXPECT_EQ(s.Run("var lo = 99, hi = -99;"
                  " for (var i = 0; i < 2000; i++) { var r = rand(10); if (r < lo) lo = r; if (r > "
                  "hi) hi = r; }"
                  " echo(lo + ' ' + hi);"),
            "0 9");
  // rand(5, 10) yields 5 to 14, so the second argument counts values upward from the first.
  EXPECT_EQ(s.Run("var lo = 99, hi = -99;"
                  " for (var i = 0; i < 2000; i++) { var r = rand(5, 10); if (r < lo) lo = r; if "
                  "(r > hi) hi = r; }"
                  " echo(lo + ' ' + hi);"),
            "5 14");
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(std::regex_match(s.Eval("getguid()"), guid));
  }
  EXPECT_NE(s.Eval("getguid()"), s.Eval("getguid()"));
}

TEST(TextFunctions, CipherRoundTripsWithTheSameKeyOnly) {
  LibraryScript s;
  EXPECT_EQ(s.Eval("Decrypt(Encrypt('\u7B2C1\u7AE0 abc', 'key'), 'key')"), "\u7B2C1\u7AE0 abc");
  EXPECT_EQ(s.Eval("Decrypt(Encrypt('secret'), '')"), "secret");
  EXPECT_NE(s.Eval("Decrypt(Encrypt('secret', 'a'), 'b')"), "secret");
  EXPECT_EQ(s.Eval("Encrypt('')"), "");
}

TEST(TextFunctions, WrongArgumentKindsRaiseAtTheCallAndNullGivesNeutralResults) {
  LibraryScript s;
  EXPECT_EQ(s.Run("var a = 1;\nvar h = high('text');"),
            "error 2:5: Could not convert variant of type (String) into type (Array)");
  EXPECT_EQ(s.Run("var n = rand('many');").substr(0, 8), "error 1:");
  EXPECT_EQ(s.Eval("'[' + urlencode(null) + match(null, null, null) + md5(null).length + ']'"),
            "[32]");
  // gzdecode raises on text that is not gzip. Doubling ab 22 times gives 2^23 characters, 16777216
  // bytes at two per character. ba occurs 2^22 - 1 times, so the split gives 4194304 parts, and
  // removing every b leaves 4194304 a's.
  EXPECT_EQ(s.Eval("gzdecode('not gzip')").substr(0, 6), "error ");
  // A huge text goes through without trouble.
  EXPECT_EQ(
      s.Run(
          "var t = 'ab'; for (var i = 0; i < 22; i++) t = t + t;"
          " echo(bytelength(t) + ' ' + split(t, 'ba').length + ' ' + replace(t, 'b', '').length);"),
      "16777216 4194304 4194304");
}

}  // namespace
}  // namespace bv::library
