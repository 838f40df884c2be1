/*
 * Parameterized cases for the core script language: arithmetic mixed with text, literals and
 * escapes, control flow, functions, arrays, one-based string indexing, exceptions, equality and
 * case-insensitive names. Each case pairs a source with the exact text it prints or the error it
 * reports, and runs on a default harness through ExpectPrints.
 */
#include <gtest/gtest.h>

#include "engine/script_cases.h"

namespace bv::script {
namespace {

using Case = testing::ScriptCase;

class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, Runs) {
  testing::ExpectPrints(GetParam());
}

// '+' works left to right, so 'a' + 1 + 2 gives 'a12' while 1 + 2 + 'a' gives '3a'. echo(x, false)
// prints with no separator, and the sign of % follows the dividend (-7 % 3 is -1). Integers widen
// past int32 instead of wrapping. Strings index from 1, so s[1] + s[3] on 'abc' is 'ac'. A missing
// argument equals ''. The ternary_logic case expects the undeclared-identifier error alone, even
// though && would skip the call.
const Case kCases[] = {
    {"arith", "echo(1 + 2 * 3 - 4 / 2);", "5"},
    {"concat", "echo('a' + 1 + 2);", "a12"},
    {"numbers_first", "echo(1 + 2 + 'a');", "3a"},
    {"hex_float", "echo(0x1F + 1.5e1);", "46"},
    {"int_overflow_widens", "var a = 2147483647; a++; echo(a);", "2147483648"},
    {"division_is_double", "echo(7 / 2);", "3.5"},
    {"modulo", "echo(7 % 3, false); echo(-7 % 3);", "1-1"},
    {"bitwise",
     "echo((5 & 3) + '|' + (5 | 3) + '|' + (5 ^ 3) + '|' + (1 << 4) + '|' + (-16 >> 2));",
     "1|7|6|16|-4"},
    {"string_escapes", R"(echo("a\tb\\n\x41\u4E2D'q'");)", "a\tb\\nA\xE4\xB8\xAD'q'"},
    {"char_codes", "echo(#65#66'c'#13#10\"d\");", "ABc\r\nd"},
    {"template_form", "echo(\"line1\"+\r\n#13#10\"line2\");", "line1\r\nline2"},
    {"if_else", "var x = 3; if (x > 2) echo('big'); else echo('small');", "big"},
    {"while_break_continue",
     "var i = 0, s = ''; while (true) { i++; if (i == 2) continue; if (i > 4) break; s += i; } "
     "echo(s);",
     "134"},
    {"do_while", "var i = 10; do { echo(i); i++; } while (i < 3);", "10"},
    {"for_loop", "var s = 0; for (var i = 1; i <= 10; i++) s += i; echo(s);", "55"},
    {"counted_loops_past_int32_and_doubles",
     "function f() { var n = 0; for (var i = 2147483645; i < 2147483649; i++) n++; return n + ' ' "
     "+ i; } function g() { var s = 0; for (var i = 0.5; i < 3; i++) s += i; return s; } "
     "echo(f() + ' ' + g());",
     "4 2147483649 4.5"},
    {"for_in_indices",
     "var a = ['x','y','z']; var s = ''; for (var i in a) s += i + a[i]; echo(s);", "0x1y2z"},
    {"switch_fallthrough",
     "function f(v) { var r = ''; switch (v) { case 1: r += 'one'; case 2: r += 'two'; break; "
     "default: r += 'other'; } return r; } echo(f(1) + ',' + f(2) + ',' + f(3));",
     "onetwo,two,other"},
    {"switch_strings", "switch ('b') { case 'a': echo(1); break; case 'b': echo(2); break; }", "2"},
    {"ternary_logic", "var a = 0; echo((a || 2 > 1) ? 'y' : 'n'); echo(a && undefinedfn());",
     "error 1:54: Undeclared identifier: 'undefinedfn'"},
    {"short_circuit",
     "function boom() { throw 'boom'; } echo(false && boom()); echo(true || boom());", "FalseTrue"},
    {"functions_recursion",
     "function fib(n) { if (n < 2) return n; return fib(n-1) + fib(n-2); } "
     "echo(fib(20));",
     "6765"},
    {"function_defaults", "function f(a, b = 5) { return a + b; } echo(f(1)); echo(f(1, 2));",
     "63"},
    {"missing_args_are_empty", "function f(a, b) { return b == ''; } echo(f(1));", "True"},
    {"nested_function_sees_globals",
     "var g = 'G'; function outer() { function inner() { return g + '!'; } return inner(); } "
     "echo(outer());",
     "G!"},
    {"hoisted_call", "echo(later()); function later() { return 'ok'; }", "ok"},
    {"compound_assign", "var x = 10; x -= 3; x *= 2; x /= 7; x += 'z'; echo(x);", "2z"},
    {"prefix_postfix", "var i = 5; var a = i++; var b = ++i; echo(a + ',' + b + ',' + i);",
     "5,7,7"},
    {"arrays_value_semantics",
     "var a = [1, 2]; var b = a; b[0] = 9; echo(a[0] + ',' + b[0] + ',' + a.length);", "1,9,2"},
    {"array_grows", "var a = []; a[3] = 'x'; echo(a.length + a[3]);", "4x"},
    {"nested_arrays", "var m = [[1,2],[3,4]]; m[1][0] = 7; echo(m[1][0] + m[0][1]);", "9"},
    {"string_index_one_based", "var s = 'abc'; echo(s[1] + s[3] + s.length);", "ac3"},
    {"string_char_write", "var s = 'abc'; s[2] = 'X'; echo(s);", "aXc"},
    {"try_catch_finally",
     "try { throw 'bad'; } catch (e) { echo('caught ' + e); } finally { echo('/fin'); }",
     "caught bad/fin"},
    {"runtime_error_caught", "try { var x = 1 / 0; } catch (e) { echo(e); }", "Division by zero"},
    {"finally_on_return", "function f() { try { return 'r'; } finally { echo('f'); } } echo(f());",
     "fr"},
    {"null_equality", "echo(null == null); echo(null == ''); echo(undefined == '');",
     "TrueFalseTrue"},
    {"strict_equality", "echo('1' == 1); echo('1' === 1);", "TrueFalse"},
    {"case_insensitive_names", "var Total = 1; TOTAL += 1; ECHO(total);", "2"},
    {"extended_charset", "var 名前 = '中文'; echo(名前);", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"const_is_constant", "const k = 1; k = 2;", "error 1:14: Cannot assign to constant 'k'"},
    {"comments", "// line\n/* block\n */ echo('x'); // tail", "x"},
    {"asi", "var a = 1\nvar b = 2\necho(a + b)", "3"},
    {"return_at_top_level_ends", "echo('a'); return; echo('b');", "a"},
    {"negative_literal", "echo(-2147483648 - 1);", "-2147483649"},
    {"bool_text", "echo(1 < 2);", "True"},
    {"double_text", "echo(0.1 + 0.2);", "0.3"},
};

INSTANTIATE_TEST_SUITE_P(Js, Language, ::testing::ValuesIn(kCases), testing::CaseName);

}  // namespace
}  // namespace bv::script
