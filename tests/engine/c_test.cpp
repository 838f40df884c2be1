/*
 * Runs the c grammar's case table, where each row names a program and gives the exact text it must
 * print, or the "error line:col: message" text for programs that fail to compile. Every row
 * becomes a Runs instance that passes it to testing::ExpectPrints with the language "c".
 */
#include <gtest/gtest.h>

#include "engine/script_cases.h"

namespace bv::script {
namespace {

using Case = testing::ScriptCase;

class CGrammar : public ::testing::TestWithParam<Case> {};

TEST_P(CGrammar, Runs) {
  testing::ExpectPrints(GetParam(), u"c");
}

// Traces: operators prints 1, 3.5, 16, -4 (the right shift keeps the sign), 1, 7, 6 (^ is
// exclusive or), -1, False and 31 run together. control_flow sums 1+2+4+5+6 = 18, skipping 3 and
// stopping above 6; the while loop then ends at 3 and the do loop runs once, down to 2.
// switch_falls_through gives "onetwo" for 1 because case 1 has no break. c[2] = [7, 8, 9] reports
// length 3.
const Case kCases[] = {
    {"typed_declarations",
     "int i; double d; string s; bool b; variant v; int j = 2, k;\n"
     "echo(i + 1); echo(d + 0.5); echo(s + \"|\"); echo(b); echo(v + \"e\"); echo(j + k);",
     "10.5|Falsee2"},
    {"template_form", "echo(\"a\"+\r\n#13#10\"b\");echo(\"say \"\"hi\"\"\");", "a\r\nbsay \"hi\""},
    {"escapes", R"(echo("a\tb\x41\u4E2D\"q\""); echo('c');)", "a\tbA\xE4\xB8\xAD\"q\"c"},
    {"operators",
     "echo(7 % 3); echo(7 / 2); echo(1 << 4); echo(-16 >> 2); echo(5 & 3); echo(5 | 3); "
     "echo(5 ^ 3); echo(~0); echo(!true); echo(0x1F);",
     "13.516-4176-1False31"},
    {"functions_void_and_references",
     "void swap(variant &a, variant &b) { variant t = a; a = b; b = t; }\n"
     "int twice(int x) { return x * 2; }\n"
     "string greet(string s = \"world\") { return \"hi \" + s; }\n"
     "variant x = 1, y = \"two\"; swap(x, y); echo(x + \",\" + y + \",\" + twice(4) + \",\" + "
     "greet() + \",\" + greet(\"you\"));",
     "two,1,8,hi world,hi you"},
    {"control_flow",
     "int s = 0; for (int i = 1; i <= 10; i++) { if (i == 3) continue; if (i > 6) break; s += "
     "i; } echo(s); int n = 0; while (n < 3) n++; echo(n); do { n--; } while (n > 10); echo(n);",
     "1832"},
    {"switch_falls_through",
     "string f(int v) { string r = \"\"; switch (v) { case 1: r += \"one\"; case 2: r += "
     "\"two\"; break; default: r += \"other\"; } return r; } echo(f(1) + \",\" + f(2) + \",\" + "
     "f(3));",
     "onetwo,two,other"},
    {"arrays",
     "int a[3]; echo(a.length); a[1] = 5; variant b = {1, [2, 3]}; b[1][0] = 7; echo(a[1] + "
     "b[1][0]); string s = \"abc\"; echo(s[1] + s[3]);",
     "312ac"},
    {"array_sizes_in_one_declaration",
     "int a[3], b = [1], c[2] = [7, 8, 9]; echo(a.length + \",\" + b.length + \",\" + c.length);",
     "3,1,3"},
    {"try_catch",
     "try { throw \"bad\"; } catch (Exception e) { echo(\"got \" + e.Message); } finally { "
     "echo(\"/fin\"); } try { try { int z = 1 / 0; } catch (...) { throw; } } catch (e) { "
     "echo(\"|\" + e); }",
     "got bad/fin|Division by zero"},
    {"ternary_and_logic", "int a = 0; echo((a || 2 > 1) ? \"y\" : \"n\"); echo(a && 1);", "yFalse"},
    {"declaration_errors", "int = 3;", "error 1:5: Identifier expected but '=' found"},
    {"missing_semicolon", "echo(1)\necho(2);", "error 2:1: ';' expected but 'echo' found"},
};

// One Runs instance per row, named through testing::CaseName.
INSTANTIATE_TEST_SUITE_P(Grammar, CGrammar, ::testing::ValuesIn(kCases), testing::CaseName);

}  // namespace
}  // namespace bv::script
