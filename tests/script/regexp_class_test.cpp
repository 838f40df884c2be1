/*
 * Tests the script-side regular-expression objects. CreateReg and new TRegExp give an object whose
 * Match starts a search and keeps the current match, which MatchNext advances and MatchString,
 * SubMatchs, Matchs and MatchCount read. Replace, Split and the JavaScript literal methods run on
 * the same engine, and engine failures surface as script exceptions the script can catch.
 */
#include "script/regexp_class.h"

#include <gtest/gtest.h>

#include "run_harness.h"

namespace bv {
namespace {

using testing::RunJs;
using Lines = std::vector<UString>;

// CreateReg's object ignores case, so 34-CD is the second match of [a-z]+. A failed MatchNext
// drops MatchCount to 0, and Split with a pattern argument leaves that pattern as the object's
// Pattern.
TEST(RegExpClass, MembersOverOneObject) {
  auto run = RunJs(
      uR"(
    var r = CreateReg('(\\d+)-(?<w>[a-z]+)');
    echo(r.Match('x 12-ab 34-CD') + '|' + r.MatchString + '|' + r.SubMatchs[1] + '|' +
         r.SubMatchs['w'] + '|' + r.SubMatchs['nope'] + '|' + r.GroupCount + '|' + r.FoundMatch);
    echo(r.MatchNext + '|' + r.SubMatchs[2] + '|' + r.MatchCount + '|' + r.Matchs[0] + '|[' +
         r.Matchs[5] + ']|' + r.MatchString);
    echo(r.MatchNext + '|' + r.FoundMatch + '|' + r.MatchCount);
    echo(r.Replace('a1-b c2-d', '<$2$1>'));
    var parts = r.Split('a,b;c', '[,;]');
    echo(parts.length + parts[2] + '|' + r.Pattern);
    r.Pattern = 'z';
    echo(r.Pattern + '|' + r.test('Z'));
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"True|12-ab|12|ab||2|True", u"True|CD|2|12-ab|[]|34-CD",
                               u"False|False|0", u"a<b1> c<d2>", u"3c|[,;]", u"z|True"}));
}

// js literals run on the same engine, with JavaScript's flags: none is case-sensitive.
TEST(RegExpClass, JsLiteralsUseTheEngine) {
  // Booleans concatenate as True and False, and search finds the 1 of 12 at index 8, right after
  // the eight characters of "Chapter ".
  auto run = RunJs(
      uR"(
    var s = 'Chapter 12, chapter 3 ,x';
    echo(s.match(/\d+/g).join('+') + ' ' + /chapter/.test('Chapter') + ' ' + /chapter/i.test('Chapter'));
    echo(s.replace(/(\w+) (\d+)/g, '$2:$1') + '|' + s.split(/\s*,\s*/).join('|') + '|' + s.search(/\d/));
    try { /(/.test('a'); } catch (e) { echo('bad'); }
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"12+3 False True",
                               u"12:Chapter, 3:chapter ,x|Chapter 12|chapter 3|x|8", u"bad"}));
}

// Unlike CreateReg, a TRegExp starts case-sensitive, so 'A' does not match 'a'. Its second
// constructor argument runs no match, so MatchNext is False at first.
TEST(RegExpClass, ConstructorStartsWithoutOptionsAndFreeForgetsTheObject) {
  auto run = RunJs(
      uR"(
    var q = new TRegExp('a', 'xA');
    echo(q.Pattern + '|' + q.MatchNext + '|' + q.Match('xa') + '|' + q.Match('A'));
    q.Free();
    echo(q.Match('a') + '|[' + q.Pattern + ']');
    _RegExp.Pattern = 'b'; echo(_RegExp.test('abc'));
    _RegExp.Free(); echo(_RegExp.test('abc'));
    var e = new TRegExp();
    echo(e.MatchString);
  )");
  EXPECT_EQ(run.output, (Lines{u"a|False|True|False", u"False|[]", u"True", u"True"}));
  ASSERT_EQ(run.errors.size(), 1u);  // no current match: an error of the script
  EXPECT_NE(run.errors[0].find(u"no match"), UString::npos) << TextToUtf8(run.errors[0]);
}

// Match's second argument is a pattern. An invalid one throws into the script, which catches it,
// so the run reports no error.
TEST(RegExpClass, EngineErrorsOfMethodsAreScriptErrors) {
  auto run = RunJs(
      uR"(
    var e = new TRegExp();
    try { e.Match('x', '(') ; } catch (err) { echo('caught'); }
    echo('goes on');
  )");
  EXPECT_EQ(run.output, (Lines{u"caught", u"goes on"}));
  EXPECT_TRUE(run.errors.empty());
}

}  // namespace
}  // namespace bv
