/*
 * Tests the TInfo table and the _Request table through scripts. It covers indexing, Items, Isset,
 * renaming and deleting, the Next/Prev walk, start parameters, JSON conversion, and JavaScript
 * object literals seen as tables. Each test runs one script with RunJs or RunToEnd and compares
 * the echo lines and errors. The last test runs one program in each script grammar.
 */
#include "script/info_class.h"

#include <gtest/gtest.h>

#include "run_harness.h"

namespace bv {
namespace {

using testing::RunJs;
using Lines = std::vector<UString>;

TEST(InfoClass, DictionaryMembers) {
  // A null value still counts, so Count is 3, and it reads as empty text like a missing key. Isset
  // is case-sensitive ('A' is False). Unset of a missing key raises no error.
  auto run = RunJs(
      uR"(
    var t = new TInfo();
    t['a'] = 'x'; t.Items['b'] = 2; t['n'] = null;
    echo(t.Count + '|' + t['a'] + '|' + t['b'] + '|[' + t['n'] + ']|[' + t['missing'] + ']');
    echo(t.Isset('a') + '|' + t.Isset('A') + '|' + t.Isset('missing'));
    t.ReName('a', 'c'); t.Delete('b'); t.Unset('nothing');
    echo(t.Count + '|' + t['c'] + '|' + t.Isset('a'));
    t.Clear(); echo(t.Count);
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"3|x|2|[]|[]", u"True|False|False", u"2|x|False", u"0"}));
}

TEST(InfoClass, IteratorAsPropertiesAndMethods) {
  // The property forms next and prev act like the methods. After next and prev, CurrentKey still
  // reads k1. Adding k3 mid-walk makes Next give False, and the later Prev raises the one error.
  auto run = RunJs(
      uR"(
    var t = TInfo.Create;
    t['k1'] = 'v1'; t['k2'] = 'v2';
    t.ReStart(); var s = '';
    while (t.Next()) s = s + t.Key + '=' + t.Value + ';';
    echo(s);
    t.ReStart(); echo(t.next + ' ' + t.CurrentKey + ' ' + t.prev + ' ' + t.CurrentKey);
    t['k3'] = 'v3'; echo(t.Next());
    t.Prev();
  )");
  ASSERT_EQ(run.output.size(), 3u);
  EXPECT_EQ(run.output[0], u"k1=v1;k2=v2;");
  EXPECT_EQ(run.output[1], u"True k1 True k1");
  EXPECT_EQ(run.output[2], u"False");  // adding a key ends the walk
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].find(u"Cannot get Next as the hash has been modified"), UString::npos);
}

TEST(InfoClass, RequestHoldsStartParameters) {
  // The parameters come in name/value pairs. Traced: "_x" is read as 'x', its value "a-#|#-b"
  // reads as "a|b", and Count is 2. Free does not empty _Request, so 'who' still reads "world".
  auto run = RunJs(
      uR"(
    echo(_Request['who'] + '|' + _Request['x'] + '|' + _Request.Count);
    _Request['added'] = 1; echo(_Request.Isset('added'));
    _Request.Free(); echo(_Request['who']);
  )",
      {script::Value(u"who"), script::Value(u"world"), script::Value(u"_x"),
       script::Value(u"a-#|#-b")});
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(run.output, (Lines{u"world|a|b|2", u"True", u"world"}));
}

TEST(InfoClass, JsonRoundTripAndFreedTables) {
  // Info2Json writes unquoted keys and escapes CR, LF, quote and backslash. Any value that is not
  // a table gives "{}", and Json2Info of an array gives an empty table. A freed table acts as
  // empty.
  auto run = RunJs(
      uR"(
    var t = new TInfo();
    t['a'] = 'line1\r\nsay "hi" \\ end';
    var s = Info2Json(t);
    echo(s);
    var u = Json2Info(s);
    echo(u['a'] == t['a']);
    echo(Info2Json(-1) + Info2Json('x') + Json2Info('[1]').Count);
    t.Free();
    echo(Info2Json(t) + '|' + t.Count + '|[' + t['a'] + ']');
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output,
            (Lines{u"{a:\"line1\\r\\nsay \\\"hi\\\" \\\\ end\"}", u"True", u"{}{}0", u"{}|0|[]"}));
}

// The forms the scripting guide shows, in each grammar.
// Object literals and JSON objects are tables: a rule written as JavaScript rules elsewhere
// are (members, arrow callbacks, JSON) runs unchanged. Keys come in the table's order.
TEST(InfoClass, ObjectLiteralsAndJsonAreTables) {
  // Numbers stored in a table come back out of Info2Json as strings ("n":"2"). JSON.stringify
  // lists name before url, though the literal wrote url first.
  auto run = RunJs(
      uR"(
    const page = '<h1> The Book </h1><a href="/c/1">One</a><a href="/c/2">Two</a>';
    const title = page.substring(page.indexOf('<h1>') + 4, page.indexOf('</h1>')).trim();
    const links = page.split('<a href="').slice(1).map(part => {
      const end = part.indexOf('"');
      return {url: part.slice(0, end), name: part.substring(end + 2, part.indexOf('</a>'))};
    });
    const book = {title, count: links.length};
    echo(`${book['count']} ${typeof book} ${links.map(l => l.name).join('/')} ${links[1].url}`);
    const copy = JSON.parse(JSON.stringify({title: title, n: 2}));
    echo(copy['title'] + ' ' + copy['n'] + ' ' + Info2Json(copy) + ' ' + JSON.stringify(links[0]));
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output,
            (Lines{u"2 object One/Two /c/2",
                   uR"(The Book 2 {title:"The Book",n:"2"} {"name":"One","url":"/c/1"})"}));
}

TEST(InfoClass, GuideFormsInEveryGrammar) {
  struct Case {
    const char16_t* source;
  } cases[] = {
      {u"#language js\r\nvar info = new TInfo(); info['k'] = 'v'; echo(info.Items['k'] + "
       u"_Request['x']);"},
      {u"#language c\r\nTInfo info = new TInfo(); info[\"k\"] = \"v\"; "
       u"echo(info.Items[\"k\"] + _Request[\"x\"]);"},
      {u"#language basic\r\nDim d As New TInfo\r\nd(\"k\") = \"v\"\r\n"
       u"echo(d.Items(\"k\") & _Request[\"x\"])"},
      {u"#language pascal\r\nvar d: TInfo;\r\nbegin\r\n  d := TInfo.Create;\r\n"
       u"  d['k'] := 'v';\r\n  echo(d.Items['k'] + _Request['x']);\r\nend."},
  };
  for (const auto& c : cases) {
    auto runner = TDoScript::Create(c.source);
    // Params sets _Request['x'] to "!", so each grammar's program must echo "v!".
    runner->Params = {script::Value(u"x"), script::Value(u"!")};
    auto run = testing::RunToEnd(runner);
    EXPECT_TRUE(run.errors.empty()) << TextToUtf8(c.source) << "\n"
                                    << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
    EXPECT_EQ(run.output, Lines{u"v!"}) << TextToUtf8(c.source);
  }
}

}  // namespace
}  // namespace bv
