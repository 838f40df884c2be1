/*
 * Runs a table of small Pascal-grammar scripts and checks what each prints, or the "error
 * line:col: message" it stops with. Each row of kCases becomes one instance of the parameterised
 * Pascal.Runs test, named after the row. Every instance gets a fresh harness whose language is set
 * to pascal before the source runs. The last test instead leaves the harness on its default
 * grammar and relies on a "#language" first line to switch to Pascal.
 */
#include <gtest/gtest.h>

#include "engine/script_cases.h"

namespace bv::script {
namespace {

using Case = testing::ScriptCase;

// Adds nothing to the base fixture; it only gives TEST_P and INSTANTIATE_TEST_SUITE_P a type bound
// to ScriptCase parameters.
class Pascal : public ::testing::TestWithParam<Case> {};

TEST_P(Pascal, Runs) {
  // Builds a new ScriptHarness for each row, so no variable or routine declared by one row is seen
  // by another.
  testing::ExpectPrints(GetParam(), u"pascal");
}

// Worked rows: in "operators", -16 shr 2 < 0 prints False because shr fills with zeros, and not 0
// is -1. In "var_and_const_parameters", swap leaves x 'two' and y 1, swapping arr makes arr[0] 6,
// and keep changes only its own copy of b, giving "two,161". In "arrays_and_one_based_strings",
// a[3] := 'x' grows a to length 4, and s[1] + s[3] on 'abc' is 'ac'. In "try_finally_on_exit", 'f'
// prints before the caller echoes the returned 'r'.
const Case kCases[] = {
    {"program_block",
     "program p;\nvar i: integer;\nbegin\n  i := 2;\n  echo(i * 3);\nend.\nignored text", "6"},
    {"bare_statements_as_templates_write_them", "echo('a'+\r\n#13#10'b');", "a\r\nb"},
    {"operators",
     "echo(7 div 2); echo(','); echo(7 mod 3); echo(','); echo(7 / 2); echo(',');"
     "echo(1 shl 4); echo(','); echo(-16 shr 2 < 0); echo(','); echo(5 and 3); echo(',');"
     "echo(5 or 3); echo(','); echo(5 xor 3); echo(','); echo(not 0)",
     "3,1,3.5,16,False,1,7,6,-1"},
    {"boolean_words_short_cut",
     "function boom: boolean; begin raise 'boom'; end;\n"
     "echo(False and boom); echo(True or boom); echo(True xor False); echo(not True)",
     "FalseTrueTrueFalse"},
    {"precedence_of_and_over_relations", "echo((1 < 2) and (3 < 4)); echo(2 + 3 * 4 = 14)",
     "TrueTrue"},
    {"strings_quotes_and_codes", "echo('it''s'#9'x'#$41)", "it's\txA"},
    {"typed_defaults",
     "var i: integer; s: string; b: boolean; d: double; v: variant;\n"
     "begin echo(i + 1); echo(s + '|'); echo(b); echo(d + 0.5); echo(v + 'e'); end.",
     "1|False0.5e"},
    {"comments", "{ brace } (* paren\n star *) // line\necho('ok')", "ok"},
    {"case_insensitive_keywords", "VAR X: Integer; BEGIN x := 1; IF X = 1 THEN Echo('y') END.",
     "y"},
    {"if_else_chain",
     "var i: integer; begin for i := 1 to 3 do if i = 1 then echo('a') else if i = 2 then "
     "echo('b') else echo('c'); end.",
     "abc"},
    {"for_downto_evaluates_bound_once",
     "var n, i: integer; begin n := 3; for i := n downto 1 do begin echo(i); n := 10; end; "
     "end.",
     "321"},
    {"for_empty_range", "var i: integer; begin for i := 5 to 1 do echo(i); echo('-'); end.", "-"},
    {"while_break_continue",
     "var i: integer; begin i := 0; while true do begin i := i + 1; if i = 2 then continue; "
     "if i > 4 then break; echo(i); end; end.",
     "134"},
    {"repeat_until_runs_once", "var i: integer; begin i := 10; repeat echo(i); until i > 3; end.",
     "10"},
    {"case_lists_ranges_else",
     "procedure t(v: variant); begin case v of 1, 2: echo('low'); 3..5: echo('mid'); 'x': "
     "echo('ex'); else echo('other'); echo('!'); end; end;\n"
     "begin t(2); t(4); t('x'); t(9); end.",
     "lowmidexother!"},
    {"break_inside_case_leaves_the_loop",
     "var i: integer; begin for i := 1 to 5 do case i of 3: break; else echo(i); end; end.", "12"},
    {"function_result_and_name_assignment",
     "function a(x: integer): integer; begin Result := x * 2; end;\n"
     "function b(x: integer): string; begin b := 'b' + IntToStrX(x); end;\n"
     "function IntToStrX(x: integer): string; begin Result := '' + x; end;\n"
     "begin echo(a(4)); echo(b(5)); end.",
     "8b5"},
    {"exit_with_and_without_value",
     "function f(x: integer): integer; begin Result := 1; if x > 0 then exit; Result := 2; end;\n"
     "function g: string; begin exit('early'); Result := 'late'; end;\n"
     "procedure p; begin echo('p'); exit; echo('never'); end;\n"
     "begin echo(f(1)); echo(f(0)); echo(g); p; end.",
     "12earlyp"},
    {"var_and_const_parameters",
     "procedure swap(var a, b: variant); var t: variant; begin t := a; a := b; b := t; end;\n"
     "procedure keep(const a: integer; b: integer); begin b := a; end;\n"
     "var x, y: variant; arr: array of variant;\n"
     "begin x := 1; y := 'two'; swap(x, y); echo(x + ',' + y); arr := [5, 6]; "
     "swap(arr[0], arr[1]); echo(arr[0]); keep(x, y); echo(y); end.",
     "two,161"},
    {"defaults_and_recursion",
     "function fib(n: integer): integer; begin if n < 2 then Result := n else "
     "Result := fib(n - 1) + fib(n - 2); end;\n"
     "function greet(s: string = 'world'): string; begin Result := 'hi ' + s; end;\n"
     "begin echo(fib(15)); echo(greet); echo(greet('you')); end.",
     "610hi worldhi you"},
    {"nested_routines",
     "function outer(x: integer): integer;\n  function inner(y: integer): integer; begin "
     "Result := y + 1; end;\nbegin Result := inner(x) * 2; end;\nbegin echo(outer(1)); end.",
     "4"},
    {"arrays_and_one_based_strings",
     "var a: array of variant; s: string; begin a := [1, [2, 3]]; a[1][0] := 7; a[3] := 'x'; "
     "echo(a[1][0] + a[0]); echo(a.length); s := 'abc'; echo(s[1] + s[3]); s[2] := 'X'; "
     "echo(s); end.",
     "84acaXc"},
    {"try_except_message_and_reraise",
     "begin try raise Exception.Create('bad'); except on E: Exception do echo('got ' + "
     "E.Message); end; try try raise 'inner'; except echo(ExceptionMessage); raise; end; "
     "except echo('/' + ExceptionMessage); end; end.",
     "got badinner/inner"},
    {"try_finally_on_exit",
     "function f: string; begin try Result := 'r'; exit; finally echo('f'); end; end;\n"
     "begin echo(f); end.",
     "fr"},
    {"runtime_error_caught",
     "var x: integer; begin try x := 1 div 0; except echo(ExceptionMessage); "
     "end; end.",
     "Division by zero"},
    {"constants", "const k = 5; t: string = 'x';\nbegin echo(k + 1); echo(t); end.", "6x"},
    {"const_is_constant", "const k = 1;\nbegin\n  k := 2;\nend.",
     "error 3:3: Cannot assign to constant 'k'"},
    {"syntax_error_position", "begin\n  echo(1)\n  echo(2);\nend.",
     "error 3:3: ';' expected but 'echo' found"},
    {"unterminated_string", "echo('abc);", "error 1:6: Unterminated string"},
    {"uses_identifier_units_need_nothing", "uses SysUtils, Classes;\necho('u')", "u"},
    {"language_line_selects_pascal", "#language pascal\r\nbegin echo('p'); end.", "p"},
};

// CaseName turns each row's name into the instance name, so googletest requires the names to be
// unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Grammar, Pascal, ::testing::ValuesIn(kCases), testing::CaseName);

TEST(PascalLanguageLine, OverridesTheInstanceLanguage) {
  testing::ScriptHarness h;  // the instance says js
  // The directive is matched without regard to case ("Pascal"), and the rest of the source is
  // parsed as Pascal, which is why the typed var section and begin..end. block compile.
  EXPECT_EQ(h.Run("#language Pascal\nvar s: string;\nbegin s := 'a' + 'b'; echo(s); end."), "ab");
}

}  // namespace
}  // namespace bv::script
