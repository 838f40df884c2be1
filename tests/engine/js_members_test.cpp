// What the js grammar adds for people used to JavaScript: conditions on text, members of texts
// and arrays, function values. Each case prints what JavaScript would print.
#include <gtest/gtest.h>

#include <deque>

#include "engine/script_cases.h"

namespace bv::script {
namespace {

using Case = testing::ScriptCase;

// Each parameter is a Case with a name, a script source and the exact text the script should
// print; the fixture holds no state of its own.
class JsAdditions : public ::testing::TestWithParam<Case> {};

TEST_P(JsAdditions, Runs) {
  // Runs the case on a default harness, which has no dictionary or regex hooks, so these cases use
  // only the engine's own members.
  testing::ExpectPrints(GetParam());
}

// Text is true when it is not empty, but text that reads as a number or a boolean word keeps its
// old conversion: '0' and '0.0' are zero and 'false' is false, so they pick 2, while 'TRUE' picks
// 1. Booleans print as True and False. Text in arithmetic still fails to convert.
const Case kConditions[] = {
    {"text_is_true_when_not_empty",
     "var t = 'Chapter'; var e = ''; echo((t ? 'y' : 'n') + (e ? 'y' : 'n') + (!t) + (!e));",
     "ynFalseTrue"},
    {"if_and_while_on_text",
     "var s = 'abc', n = 0; if (s) n++; while (s) { s = s.substring(1); n++; } echo(n);", "4"},
    {"logical_operators", "var a = 'x', b = ''; echo((a && b) + ' ' + (a || b) + ' ' + (b || a));",
     "False True True"},
    {"numbers_and_words_keep_their_rules",
     "echo(('0' ? 1 : 2) + ' ' + ('false' ? 1 : 2) + ' ' + ('TRUE' ? 1 : 2) + ' ' + ('0.0' ? 1 : "
     "2));",
     "2 2 1 2"},
    {"literal_text", "if ('x') echo('y');", "y"},
    {"value_of_text_in_arithmetic_still_an_error", "echo('abc' * 2);",
     "error 1:1: Could not convert variant of type (String) into type (Double)"},
};
// CaseName turns each case's name field into the generated test's name.
INSTANTIATE_TEST_SUITE_P(Conditions, JsAdditions, ::testing::ValuesIn(kConditions),
                         testing::CaseName);

// Worked results on 'a-b-a': indexOf('a', 1) is 4 and lastIndexOf('a', 3) is 0. On 'abcdef':
// substring swaps reversed bounds and clamps negatives to 0, substr(-3, 2) counts from the end to
// give 'de', and slice(4, 2) is empty. s[1] is one-based ('a') while charAt(1) is zero-based
// ('b'). The expected text keeps ß as one character in upper case. The last two cases show the
// column each error reports.
const Case kText[] = {
    {"search",
     "var s = 'a-b-a'; echo([s.indexOf('a'), s.indexOf('a', 1), s.indexOf('z'), "
     "s.lastIndexOf('a'), "
     "s.lastIndexOf('a', 3), s.includes('-b'), s.startsWith('a-'), s.startsWith('b', 2), "
     "s.endsWith('-a'), s.endsWith('b', 3), s.indexOf('')].join());",
     "0,4,-1,4,0,True,True,True,True,True,0"},
    {"cutting",
     "var s = 'abcdef'; echo([s.substring(1, 3), s.substring(3, 1), s.substring(-2, 2), "
     "s.substr(-3, 2), s.substr(2), s.slice(1, -1), s.slice(-2), s.slice(4, 2), s.charAt(0), "
     "s.charAt(9), s.charCodeAt(1)].join('|'));",
     "bc|bc|ab|de|cdef|bcde|ef||a||98"},
    {"positions_differ_from_index", "var s = 'abc'; echo(s[1] + s.charAt(1));", "ab"},
    {"case_and_blanks",
     "echo(' \\t Straße Ärger ÉTÉ  '.trim().toUpperCase() + '|' + 'ÀBC Ωμέγα'.toLowerCase());",
     "STRAßE ÄRGER ÉTÉ|àbc ωμέγα"},
    {"split_on_text",
     "echo(['a,b,,c'.split(',').length, 'abc'.split('').join('-'), 'a,b,c'.split(',', 2).join(), "
     "'x'.split(',').length, ''.split(',').length, 'ab'.split().length].join(' '));",
     "4 a-b-c a,b 1 1 1"},
    {"replace_first_and_all",
     "echo('a.b.c'.replace('.', '-') + ' ' + 'a.b.c'.replaceAll('.', '$$') + ' ' + "
     "'ab'.replace('b', '[$&]') + ' ' + 'ab'.replaceAll('', '.'));",
     "a-b.c a$b$c a[b] .a.b."},
    {"repeat_and_pad",
     "echo('ab'.repeat(3) + ' ' + '7'.padStart(3, '0') + ' ' + 'x'.padEnd(4, 'yz') + ' ' + "
     "'long'.padStart(2));",
     "ababab 007 xyzy long"},
    {"repeat_negative", "echo('a'.repeat(-1));", "error 1:1: Invalid count value"},
    {"unknown_member", "var s = 'a'; echo(s.nosuch());",
     "error 1:14: Undeclared identifier: 'NOSUCH'"},
    {"numbers_have_no_text_members", "var n = 5; echo(n.indexOf('5'));",
     "error 1:12: Object required"},
};
INSTANTIATE_TEST_SUITE_P(Text, JsAdditions, ::testing::ValuesIn(kText), testing::CaseName);

// Members that change an array write back to the variable. [2,3] after push(4,5) returns 4,
// unshift(1), pop() gives 5 and shift() gives 1, leaving 2,3,4 with length 3. Assignment copies,
// so b.push leaves a alone. pop and shift on an empty array give empty values. Default sort
// compares as text (1,10,100,9), and b was copied before a.sort, so it sorts apart by number.
// Sorting by length keeps equal items in input order, and a compare that always returns 1 still
// keeps all 7 items.
const Case kArrays[] = {
    {"changing_members_change_the_variable",
     "var a = [2, 3]; var n = a.push(4, 5); a.unshift(1); var last = a.pop(); var first = "
     "a.shift(); "
     "echo(a.join() + ' ' + n + ' ' + last + ' ' + first + ' ' + a.length);",
     "2,3,4 4 5 1 3"},
    {"copies_stay_apart", "var a = [1]; var b = a; b.push(2); echo(a.length + ' ' + b.length);",
     "1 2"},
    {"empty_arrays", "var a = []; echo([a.pop(), a.shift(), a.join('-'), a.length].join('|'));",
     "|||0"},
    {"undeclared_value_becomes_array", "var a; a.push('x'); echo(a.length + a[0]);", "1x"},
    {"elements_and_locals",
     "function f() { var m = [[1], [2]]; m[1].push(3); return m[1].join(); } echo(f());", "2,3"},
    {"search_is_strict",
     "var a = [1, '1', 'x', 1]; echo([a.indexOf('1'), a.indexOf(1), a.indexOf(1, 1), "
     "a.lastIndexOf(1), a.includes('x'), a.includes(2)].join());",
     "1,0,3,3,True,False"},
    {"slice_concat_reverse",
     "var a = [1, 2, 3, 4]; var r = a.slice(1, -1); var c = a.concat([5, 6], 7); a.reverse(); "
     "echo(r.join() + ' ' + c.join() + ' ' + a.join());",
     "2,3 1,2,3,4,5,6,7 4,3,2,1"},
    {"sort_by_text_then_by_function",
     "function byNumber(x, y) { return x - y; } var a = [10, 9, 1, 100]; var b = a; a.sort(); "
     "b.sort(byNumber); echo(a.join() + ' ' + b.join());",
     "1,10,100,9 1,9,10,100"},
    {"sort_is_stable_and_survives_bad_compare",
     "function byLen(x, y) { return x.length - y.length; } function coin(x, y) { return 1; } "
     "var a = ['bb', 'a1', 'c', 'a2']; a.sort(byLen); var b = [3, 1, 2, 5, 4, 9, 7]; "
     "b.sort(coin); echo(a.join() + ' ' + b.length);",
     "c,bb,a1,a2 7"},
    {"nested_join", "echo([1, [2, 3], null, undefined, 'x'].join(';'));", "1;2,3;;;x"},
    {"callbacks_by_name",
     "function twice(x) { return x * 2; } function big(x) { return x > 2; } "
     "var s = ''; function show(x, i) { s += i + '=' + x + ' '; } "
     "var a = [1, 2, 3]; a.forEach(show); echo(s + a.map(twice).join() + ' ' + "
     "a.map(twice).filter(big).join());",
     "0=1 1=2 2=3 2,4,6 4,6"},
    {"function_value_in_variable",
     "function add(a, b) { return a + b; } var f = 'add'; echo(f(2, 3));", "5"},
    {"not_a_function", "var f = 'nothing'; echo(f(1));", "error 1:20: Function expected"},
};
INSTANTIATE_TEST_SUITE_P(Arrays, JsAdditions, ::testing::ValuesIn(kArrays), testing::CaseName);

// for-of accepts var, an existing variable or let, and the loop variable keeps its last value (y
// is 3). The array is read once at the start, so pushing inside the loop runs only 2 passes while
// the length grows to 4. Inside templates, \` escapes a backtick and a lone $ or {} stays literal,
// and ${} pieces join as text, so `${1}${2}` + 1 gives '121'. Arrows see globals but not locals of
// an enclosing function, and that is a compile error at k.
const Case kSyntax[] = {
    {"for_of",
     "var s = ''; for (var x of ['a', 'b']) s += x; var y; for (y of [1, 2, 3]) s += y; "
     "function f(a) { var t = 0; for (let v of a) t += v; return t; } echo(s + ' ' + y + ' ' + "
     "f([4, 5]));",
     "ab123 3 9"},
    {"for_of_takes_the_array_once",
     "var a = [1, 2]; var n = 0; for (var x of a) { a.push(x); n++; } "
     "echo(n + ' ' + a.length);",
     "2 4"},
    {"template_literals",
     "var n = 3, who = 'you'; echo(`${n} items for ${who.toUpperCase()}: ${[1, 2].map(x => "
     "`<${x}>`)"
     ".join('')} \\` $ {} \n`);",
     "3 items for YOU: <1><2> ` $ {} \n"},
    {"template_numbers_are_text", "var a = 1, b = 2; echo(`${a}${b}` + 1);", "121"},
    {"template_unterminated", "var s = `abc${1}", "error 1:16: Unterminated template literal"},
    {"arrow_functions",
     "var a = [3, 1, 2]; a.sort((x, y) => x - y); var sq = x => x * x; var add = (p, q = 10) => { "
     "return p + q; }; var none = () => 'none'; echo(a.join() + ' ' + sq(4) + ' ' + add(1) + ' ' + "
     "none() + ' ' + a.map(function (v) { return v + 1; }).join());",
     "1,2,3 16 11 none 2,3,4"},
    {"arrows_see_globals",
     "var factor = 3; function scale(a) { return a.map(v => v * factor); } "
     "echo(scale([1, 2]).join() + ' ' + [1, 2, 3].filter(v => v % 2).join());",
     "3,6 1,3"},
    {"arrows_capture_nothing",
     "function f(a) { var k = 2; return a.map(v => v * k); } echo(f([1]));",
     "error 1:50: Cannot use 'k' of an enclosing function: closures are not supported"},
    {"parenthesized_still_an_expression", "var x = 2; echo((x + 1) * 2);", "6"},
};
INSTANTIATE_TEST_SUITE_P(Syntax, JsAdditions, ::testing::ValuesIn(kSyntax), testing::CaseName);

// Math.round rounds half up, so 2.5 gives 3 and -2.5 gives -2. Math.max() with no arguments prints
// -INF, and a non-number argument gives NaN. parseInt reads a 0x prefix as hex and '08' as decimal
// 8, and parseFloat('3.5e2kg') stops at 'k' to give 350. String(true) is lowercase 'true', unlike
// a printed boolean. typeof gives 'object' for arrays and null. A script's own parseInt and Math
// hide the built-ins: 'mine' + 'm'.length gives 'mine1'.
const Case kBuiltins[] = {
    {"math",
     "echo([Math.floor(2.7), Math.ceil(2.1), Math.round(2.5), Math.round(-2.5), Math.abs(-3), "
     "Math.min(4, 2, 8), Math.max(4, 2, 8), Math.pow(2, 10), Math.sqrt(16), Math.trunc(-2.7), "
     "Math.floor(7 / 2) + 1].join());",
     "2,3,3,-2,3,2,8,1024,4,-2,4"},
    {"math_edges",
     "var r = Math.random(); echo((r >= 0 && r < 1) + ' ' + Math.max() + ' ' + isNaN(Math.min(1, "
     "'x')) + ' ' + (Math.PI > 3.14));",
     "True -INF True True"},
    {"parse_numbers",
     "echo([parseInt('42px'), parseInt('  -7'), parseInt('0x1F'), parseInt('ff', 16), "
     "parseInt('08'), parseFloat('3.5e2kg'), parseFloat('.5'), isNaN(parseInt('px')), "
     "isNaN('12'), isNaN('twelve')].join());",
     "42,-7,31,255,8,350,0.5,True,False,True"},
    {"conversions",
     "echo([Number('12') + 1, Number(''), isNaN(Number('x')), Number(true), String(12) + 1, "
     "String(true), String([1, [2]]), String.fromCharCode(72, 105)].join('|'));",
     "13|0|True|1|121|true|1,2|Hi"},
    {"typeof",
     "function f() { return 1; } var a = [], s = 's', n = 1.5, u; "
     "echo([typeof s, typeof n, typeof a, typeof u, typeof nothing, typeof f, typeof true, "
     "typeof null, typeof s == 'string'].join());",
     "string,number,object,undefined,undefined,function,boolean,object,True"},
    {"host_and_script_names_win",
     "function parseInt(s) { return 'mine'; } var Math = 'm'; echo(parseInt('1') + Math.length);",
     "mine1"},
};
INSTANTIATE_TEST_SUITE_P(Builtins, JsAdditions, ::testing::ValuesIn(kBuiltins), testing::CaseName);

// A host with a dictionary class of its own, kept in insertion order, for object literals and
// JSON.
class DictionaryHost : public testing::ScriptHarness {
 public:
  // Registers TBag with a Create constructor and a string-keyed Items property, then installs the
  // hooks that object literals and JSON use to create, fill and list dictionaries.
  DictionaryHost() {
    HostClass& cls = interp.AddClass(u"TBag", u"");
    cls.AddMethod(u"constructor Create");
    cls.AddIndexedProperty(u"Items", u"string", u"variant");
    cls.SetHandlers(
        [this](HostCall& call) {
          // Object ids are one-based positions in bags_, because create hands out the size after
          // appending, so the first bag gets id 1. at() throws for an id with no bag.
          auto& bag = bags_.at(call.self->ObjectId() - 1);
          std::u16string key = ToText(call.Arg(0));
          // A set stores the value and then falls through to the lookup, so it returns what it
          // just stored. A get of a missing key returns an empty Value.
          if (call.name == u"ITEMS.SET") Put(bag, key, call.Arg(1));
          for (auto& [k, v] : bag)
            if (k == key) return v;
          return Value();
        },
        nullptr, nullptr);
    DictionaryHooks hooks;
    hooks.cls = &cls;
    // bags_ is a deque, so appending a new bag leaves references to the earlier bags valid.
    hooks.create = [this, &cls] {
      bags_.emplace_back();
      return Value::FromObject(&cls, static_cast<int32_t>(bags_.size()));
    };
    hooks.set = [this](const Value& d, const std::u16string& k, const Value& v) {
      Put(bags_.at(d.ObjectId() - 1), k, v);
    };
    // Non-objects report false. An object's entries come back in insertion order, which fixes the
    // key order that JSON.stringify prints.
    hooks.entries = [this](const Value& d, std::vector<std::pair<std::u16string, Value>>& out) {
      if (!d.IsObject()) return false;
      out = bags_.at(d.ObjectId() - 1);
      return true;
    };
    interp.SetDictionaryHooks(std::move(hooks));
  }

 private:
  using Bag = std::vector<std::pair<std::u16string, Value>>;
  // An existing key keeps its first position and only its value changes; a new key is appended.
  // Keys compare exactly, so 'Title' and 'title' are two entries.
  static void Put(Bag& bag, const std::u16string& key, const Value& v) {
    for (auto& [k, old] : bag)
      if (k == key) {
        old = v;
        return;
      }
    bag.emplace_back(key, v);
  }
  std::deque<Bag> bags_;
};

class JsObjects : public ::testing::TestWithParam<Case> {};

TEST_P(JsObjects, Runs) {
  // Each case gets a fresh host, so its first dictionary again has id 1.
  DictionaryHost h;
  testing::ExpectPrints(h, GetParam());
}

// A trailing comma and quoted or numeric keys are allowed, and key 3 is read back as '3'. In these
// expectations, arrays and objects nested inside a dictionary come back as text: stringify writes
// them as quoted strings, with undefined in an array becoming null, and parse returns their source
// text unchanged. Top-level parsed arrays index normally ([3,[4]][1][0] gives 4). Properties that
// are undefined are dropped. A parse error names the token and its zero-based position, here 3 in
// '[1 2]'.
const Case kObjects[] = {
    {"object_literal",
     "var o = {title: 'Book', 'the author': 'Me', 3: [1, 2], n: 1 + 1,}; echo(o['title'] + '|' + "
     "o['the author'] + '|' + o['3'] + '|' + o['n'] + '|' + typeof o + '|' + typeof {});",
     "Book|Me|[1,2]|2|object|object"},
    {"stringify",
     R"(echo(JSON.stringify({a: 1, b: 'x"y', c: [true, null, undefined, 1.5], d: undefined}) + ' ' + JSON.stringify([]) + ' ' + JSON.stringify('\n') + ' ' + typeof JSON.stringify(undefined));)",
     R"({"a":1,"b":"x\"y","c":"[true,null,null,1.5]"} [] "\n" undefined)"},
    {"stringify_indented", "echo(JSON.stringify([1, {a: 2}], null, 2));",
     "[\n  1,\n  {\n    \"a\": 2\n  }\n]"},
    {"parse",
     R"(var v = JSON.parse(' {"list": [1, 2.5e1, "\\u0041\\n"], "ok": true, "n": null, "o": {"k": 1}} '); echo(v['list'] + '|' + v['ok'] + '|' + (v['n'] === null) + '|' + v['o'] + '|' + JSON.parse('[3, [4]]')[1][0] + '|' + JSON.parse('"s"'));)",
     R"([1, 2.5e1, "\u0041\n"]|True|True|{"k": 1}|4|s)"},
    {"parse_errors",
     "var n = 0; var bad = ['{a:1}', '[1,]', '\"open', '', '01x', '{\"a\" 1}']; "
     "for (var b of bad) { try { JSON.parse(b); } catch (e) { n++; } } "
     "try { JSON.parse('[1 2]'); } catch (e) { echo(n + ' ' + e); }",
     "6 JSON.parse: unexpected token '2' at position 3"},
    {"entries_as_members",
     "var o = {title: 'Book'}; o.author = 'Me'; o.Title = 'case'; echo(o.title + o['author'] + "
     "o.Title + JSON.parse('{\"n\": 2}').n + (o.missing === undefined));",
     "BookMecase2True"},
    {"round_trip", "echo(JSON.stringify(JSON.parse('{\"a\":\"1\",\"b\":[1,\"x\"]}')));",
     "{\"a\":\"1\",\"b\":\"[1,\\\"x\\\"]\"}"},
};
INSTANTIATE_TEST_SUITE_P(Objects, JsObjects, ::testing::ValuesIn(kObjects), testing::CaseName);

// Regular-expression literals over a host's regex engine: this one knows literal patterns with
// "." and "\\d" only, enough to show what the engine builds on the search it is given.
class RegexHost : public testing::ScriptHarness {
 public:
  RegexHost() {
    RegexHooks hooks;
    // all asks for every match; otherwise the search stops after the first. Only the 'i' flag is
    // read from flags.
    hooks.find = [](const std::u16string& pattern, const std::u16string& flags,
                    const std::u16string& text, bool all) {
      std::vector<RegexMatch> out;
      bool caseless = flags.find(u'i') != std::u16string::npos;
      // '.' matches any unit and 'D' marks an unescaped \d that matches one ASCII digit. Case
      // folding applies only when both units are ASCII.
      auto same = [&](char16_t p, char16_t t) {
        if (p == '.') return true;
        if (p == 'D') return t >= '0' && t <= '9';  // "\d" after unescaping below
        if (caseless && p < 128 && t < 128) return std::tolower(p) == std::tolower(t);
        return p == t;
      };
      std::u16string p;
      // A backslash and the unit after it become one unit: "\d" becomes 'D', and any other escaped
      // unit is kept without its backslash. A trailing backslash is kept as is.
      for (size_t i = 0; i < pattern.size(); ++i)
        p +=
            pattern[i] == '\\' && i + 1 < pattern.size() && pattern[++i] == 'd' ? u'D' : pattern[i];
      // Exactly the pattern "(" is rejected, which lets the bad_pattern case show how a host error
      // surfaces.
      if (p == u"(") throw ScriptError(u"Invalid regular expression");
      // An empty pattern or one longer than the text gives no matches. After a match the scan
      // jumps past it, so global matches never overlap.
      for (size_t at = 0; at + p.size() <= text.size() && !p.empty();) {
        size_t k = 0;
        while (k < p.size() && same(p[k], text[at + k]))
          ++k;
        if (k < p.size()) {
          ++at;
          continue;
        }
        // Each match records its start, its length and a one-item list holding the matched text.
        out.push_back({at, p.size(), {text.substr(at, p.size())}});
        if (!all) break;
        at += p.size();
      }
      return out;
    };
    interp.SetRegexHooks(std::move(hooks));
  }
};

// /b.d/i finds 'Bcd', and source, flags and global read back as 'b.d', 'i' and False. replaceAll
// replaces every match even with a non-global regex ('a$b$'). A '/' after a name or ')' divides:
// 10/2/1 is 5 and (a)/b is 5, which prints 10.
TEST(JsRegexLiterals, MembersBuiltOnTheHostsSearch) {
  const Case cases[] = {
      {"test",
       "var re = /b.d/i; echo(re.test('aBcd') + ' ' + /x/.test('abc') + ' ' + re.source + re.flags "
       "+ re.global);",
       "True False b.diFalse"},
      {"replace_first_and_global",
       R"(echo('a1b22c'.replace(/\d/, '#') + ' ' + 'a1b22c'.replace(/\d/g, '[$&]') + ' ' + 'a1b2'.replaceAll(/\d/, '$$'));)",
       "a#b22c a[1]b[2][2]c a$b$"},
      {"split_match_search",
       R"(var s = 'x1y2z'; echo(s.split(/\d/).join('|') + ' ' + s.match(/\d/g).join() + ' ' + s.match(/\d/)[0] + ' ' + s.search(/y/) + ' ' + (s.match(/q/) === null));)",
       "x|y|z 1,2 1 2 True"},
      {"division_is_not_a_literal", "var a = 10, b = 2; var c = a / b / 1; echo((a) / b + c);",
       "10"},
      {"unterminated", "var r = /abc", "error 1:9: Unterminated regular expression"},
      {"bad_pattern", "echo(/(/.test('a'));", "error 1:1: Invalid regular expression"},
  };
  // A fresh host per case means no hook state carries over between scripts.
  for (const Case& c : cases) {
    RegexHost h;
    EXPECT_EQ(h.Run(c.source), c.expected) << c.name;
  }
  // With no regex hooks installed, a regex literal fails when it is used, at 1:1.
  testing::ScriptHarness none;
  EXPECT_EQ(none.Run("echo('a'.replace(/a/, 'b'));"),
            "error 1:1: Regular expressions need the host's regex engine, and this host has none");
}

TEST(JsObjectsWithoutHost, ObjectLiteralsNeedADictionaryClass) {
  testing::ScriptHarness h;
  // Without dictionary hooks an object literal fails at its brace, but JSON.stringify of an array
  // needs no dictionary and still works.
  EXPECT_EQ(h.Run("var o = {a: 1};"),
            "error 1:5: Objects need the host's dictionary class, and this host has none");
  EXPECT_EQ(h.Run("echo(JSON.stringify([1, 'a']));"), "[1,\"a\"]");
}

// v = v + ... appends in place and globals are written straight to their cells: the results
// must stay those of evaluating the whole right side first.
const Case kAppending[] = {
    {"copies_keep_their_text", "var s = 'a'; var t = s; s = s + 'b'; echo(t + s);", "aab"},
    {"numbers_then_text", "var n = 1; n = n + 2 + 'x'; echo(n);", "3x"},
    {"error_leaves_the_variable",
     "var s = 'a', a = [1]; try { s = s + 'b' + a[5]; } catch (e) { echo(e + ' '); } "
     "try { s = s + 'b' + a; } catch (e) { echo('array '); } echo(s);",
     "Index out of range array a"},
    {"reads_itself", "var s = 'ab'; s = s + '-' + s; echo(s);", "ab-ab"},
    {"call_sees_the_old_value",
     "function f() { s = 'X'; return 'y'; } var s = 'a'; s = s + f(); echo(s);", "ay"},
    {"function_name_is_a_call",
     "function f() { s = 'X'; return 'y'; } var s = 'a'; s = s + f; "
     "echo(s);",
     "ay"},
    {"null_propagates", "var s = 'a'; s = s + null; echo(s === null);", "True"},
    {"locals",
     "function g() { var s = ''; for (var i = 0; i < 3; i++) s = s + i + ','; return s; } "
     "echo(g());",
     "0,1,2,"},
    {"globals_seen_by_functions",
     "var total = 0; function add(n) { total = total + n; total++; } "
     "for (var i = 0; i < 5; i++) add(i); echo(total + ' ' + i);",
     "15 5"},
    {"global_counter_past_int32",
     "var n = 0; for (var i = 2147483645; i < 2147483647; i++) n++; var j = 2147483647; j++; "
     "j += 1; echo(n + ' ' + i + ' ' + j);",
     "2 2147483647 2147483649"},
};
// These cases show that the right side is evaluated before the in-place append. When it fails
// (index out of range, or adding an array), s stays 'a'. f() sets s to 'X', but the left operand
// was already read as 'a', giving 'ay'. A bare function name is called. Adding null gives null. A
// global loop counter ends at 2147483647, and j widens past int32 to 2147483649.
INSTANTIATE_TEST_SUITE_P(Appending, JsAdditions, ::testing::ValuesIn(kAppending),
                         testing::CaseName);

// What the js grammar reads into existing forms (function values, templates, for-of) survives
// the intermediate form.
TEST(JsAdditionsForm, RunsTheSameFromTheIntermediateForm) {
  // s becomes '12' through for-of, typeof s is 'string', and the function-value sort gives 1,2, so
  // the output is '<12><string>1,2'.
  const char* source =
      "function f(a) { return a.map(x => `<${x}>`).join(''); } var s = ''; "
      "for (var v of [1, 2]) s += v; echo(f([s, typeof s]) + [2, 1].sort(function (a, b) { "
      "return a - b; }).join());";
  testing::ScriptHarness h;
  // ASSERT stops here because compiling is only meaningful after the script has run correctly.
  ASSERT_EQ(h.Run(source), "<12><string>1,2");
  std::u16string form;
  // Compiles with the interpreter that just ran the script and prints its error message if that
  // fails; the text form is then run by a separate harness to check it behaves the same.
  ASSERT_TRUE(h.interp.CompileToIntermediate(form)) << TextToUtf8(h.interp.ErrorMessage());
  testing::ScriptHarness fromForm;
  EXPECT_EQ(fromForm.Run(TextToUtf8(form)), "<12><string>1,2");
}

TEST(JsAppending, TheHostSeesTheGlobalsAScriptBuilt) {
  testing::ScriptHarness h;
  // The script prints nothing, so Run returns empty text. The checks that follow read the globals
  // from the host side.
  ASSERT_EQ(h.Run("var s = ''; var n = 0; for (var i = 0; i < 1000; i++) { s = s + 'ab'; n++; }"),
            "");
  // 1000 appends of 'ab' must leave 2000 units in the global's raw text, so each in-place append
  // is visible to the host.
  EXPECT_EQ(h.interp.GetVariable(u"s").RawText().size(), 2000u);
  EXPECT_EQ(ToInt32(h.interp.GetVariable(u"n")), 1000);
}

}  // namespace
}  // namespace bv::script
