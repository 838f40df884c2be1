/*
 * Runs small basic programs, each row giving a name, the source and the exact text it must print,
 * or the "error line:col: message" text when the source does not compile. Each row becomes one
 * Runs instance that hands it to testing::ExpectPrints with the language "basic", and a separate
 * test drives the harness directly to check the &= assignment.
 */
#include <gtest/gtest.h>

#include "engine/script_cases.h"

namespace bv::script {
namespace {

using Case = testing::ScriptCase;

// Empty fixture that only carries the ScriptCase parameter each Runs instance reads through
// GetParam.
class Basic : public ::testing::TestWithParam<Case> {};

TEST_P(Basic, Runs) {
  // The second argument selects the grammar, so the c table reuses the same helper with u"c".
  testing::ExpectPrints(GetParam(), u"basic");
}

const Case kCases[] = {
    {"call_with_and_without_parentheses", "echo \"a\"\necho(\"b\") : Call echo(\"c\")", "abc"},
    {"template_form", "echo(\"a\"+\r\n#13#10\"b\");\r\necho(\"say \"\"hi\"\"\")",
     "a\r\nbsay \"hi\""},
    {"operators",
     "echo 7 \\ 2 & \",\" & 7 Mod 3 & \",\" & 7 / 2 & \",\" & (5 And 3) & \",\" & (5 Or 3) "
     "& \",\" & (5 Xor 3) & \",\" & (Not 0) & \",\" & &HFF",
     "3,1,3.5,1,7,6,-1,255"},
    {"concat_makes_text", "echo 1 & 2 + 3", "15"},
    {"comparisons_and_logic", "echo 1 < 2 And 2 <> 3 : echo Not (1 = 1) Or False", "TrueFalse"},
    {"comments_and_continuation", "' note\nRem another\necho 1 + _\n  2 ' tail", "3"},
    {"dim_types_and_constants",
     "Dim i As Integer, s As String, b As Boolean, v\nConst k = 5\n"
     "echo i + 1 & s & \"|\" & b & v & k",
     "1|False5"},
    {"if_elseif_else",
     "Sub t(x)\n If x = 1 Then\n  echo \"one\"\n ElseIf x = 2 Then\n  echo \"two\"\n Else\n  echo "
     "\"many\"\n End If\nEnd Sub\nt 1 : t 2 : t 3",
     "onetwomany"},
    {"single_line_if",
     "Dim x : x = 3\nIf x > 2 Then echo \"a\" : echo \"b\" Else echo \"c\"\necho \"|\"", "ab|"},
    {"for_step_next",
     "Dim i\nFor i = 1 To 3\n echo i\nNext\nFor i = 10 To 1 Step -4 : echo i : Next i\n"
     "Dim s : s = 2\nFor i = 0 To 5 Step s\n echo i\nNext",
     "1231062024"},
    {"do_loops_and_while_wend",
     "Dim i : i = 0\nDo While i < 3\n i = i + 1\nLoop\necho i\nDo\n i = i - 1\nLoop Until i <= "
     "0\necho i\nDo Until i = 2 : i += 1 : Loop : echo i\nWhile i < 5\n i += 1\nWend\necho i\n"
     "Do\n i = i + 10\n If i > 30 Then Exit Do\nLoop\necho i",
     "302535"},
    {"exit_and_continue_for",
     "Dim i\nFor i = 1 To 6\n If i = 2 Then Continue For\n If i = 5 Then Exit For\n echo i\nNext",
     "134"},
    {"select_case",
     "Sub t(v)\n Select Case v\n  Case 1, 2\n   echo \"low\"\n  Case 3 To 5\n   echo \"mid\"\n"
     "  Case \"x\"\n   echo \"ex\"\n  Case Is > 100\n   echo \"huge\"\n  Case Else\n   echo "
     "\"other\"\n End Select\nEnd Sub\nt 2 : t 4 : t 500 : t \"x\" : t 50",
     "lowmidhugeexother"},
    {"functions_return_by_name_and_return",
     "Function a(x As Integer) As Integer\n a = x * 2\nEnd Function\n"
     "Function b(x)\n Return \"b\" & x\nEnd Function\n"
     "Function c(x)\n c = 1\n If x > 0 Then Exit Function\n c = 2\nEnd Function\n"
     "echo a(4) & b(5) & c(1) & c(0)",
     "8b512"},
    {"byref_byval_and_defaults",
     "Sub swap(ByRef a, ByRef b)\n Dim t : t = a : a = b : b = t\nEnd Sub\n"
     "Sub keep(x)\n x = 0\nEnd Sub\n"
     "Function greet(Optional s As String = \"world\")\n greet = \"hi \" & s\nEnd Function\n"
     "Dim x, y : x = 1 : y = \"two\"\nswap x, y\nkeep x\necho x & \",\" & y & \",\" & greet() & "
     "\",\" & greet(\"you\")",
     "two,1,hi world,hi you"},
    {"recursion",
     "Function fib(n)\n If n < 2 Then\n  fib = n\n Else\n  fib = fib(n - 1) + fib(n - 2)\n End "
     "If\nEnd Function\necho fib(15)",
     "610"},
    {"arrays_with_parentheses",
     "Dim a(2)\na(0) = 5 : a(2) = \"z\"\necho a(0) & a(2) & a.length\nDim m : m = [[1, 2], [3, "
     "4]]\nm(1)(0) = 7 : echo m(1)(0) + m(0)(1)\nReDim a(4) : echo a.length\nDim s : s = "
     "\"abc\" : echo s(1) & s[3]",
     "5z395ac"},
    {"redim_preserve_keeps_what_fits",
     "Dim a(2)\na(0) = 1 : a(1) = 2 : a(2) = 3\nReDim Preserve a(4)\necho a.length & a(0) & a(2)"
     " & \"|\"\nReDim Preserve a(1)\necho a.length & a(0) & a(1) & \"|\"\nReDim a(1)\necho "
     "a.length & (a(0) & \"\")",
     "513|212|2"},
    {"try_catch_finally",
     "Try\n Throw \"bad\"\nCatch e As Exception\n echo \"got \" & e.Message\nFinally\n echo "
     "\"/fin\"\nEnd Try\nTry\n Dim z : z = 1 \\ 0\nCatch ex\n echo \"|\" & ex\nEnd Try",
     "got bad/fin|Division by zero"},
    {"text_constants", "echo \"a\" & vbTab & \"b\" & vbCrLf", "a\tb\r\n"},
    {"case_insensitive", "DIM X : x = 2 : ECHO X", "2"},
    {"syntax_error_position", "echo 1\nIf 1 Then\n echo 2\n",
     "error 4:1: 'end' expected but end of text found"},
    {"missing_end_if_word", "If 1 Then\n echo 2\nEnd Sub",
     "error 3:5: 'if' expected but 'Sub' found"},
};

// ValuesIn makes one Runs instance per row of kCases under the Grammar prefix, and
// testing::CaseName names each instance.
INSTANTIATE_TEST_SUITE_P(Grammar, Basic, ::testing::ValuesIn(kCases), testing::CaseName);

// x &= y once read its operand after handing it on, and crashed.
TEST(BasicAssign, ConcatAssignmentAppendsText) {
  testing::ScriptHarness h;
  // This test does not go through ExpectPrints, so the grammar is set by hand before Run;
  // otherwise the Dim line would be read in the harness's default grammar.
  h.interp.SetLanguage(u"basic");
  // Trace: s starts as "a" and s &= "b" makes "ab". Then 1 + 2 is evaluated first and the number 3
  // is appended as text, giving "ab3".
  EXPECT_EQ(h.Run("Dim s : s = \"a\"\ns &= \"b\" : s &= 1 + 2\necho s"), "ab3");
}

}  // namespace
}  // namespace bv::script
