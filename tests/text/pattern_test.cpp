#include "text/pattern.h"
#include "text/match_content.h"
#include "text/replace_content.h"
#include "text/split.h"

#include <gtest/gtest.h>

#include "text/text_case.h"

namespace bv {
namespace {

struct MatchCase {
  const char16_t* source;
  const char16_t* pattern;
  const char16_t* contact;
  bool returnAll;
  const char16_t* expected;
};

TEST(Match, CutsCapturesAndSpans) {
  const MatchCase cases[] = {
      // Search ignores case, captures keep the source's letters.
      {u"<b>Title</b>", u"<B>(*)</B>", u"||", false, u"Title"},
      {u"a1b2c3", u"a(*)b(*)c", u"||", false, u"1||2"},
      {u"a1b2c3", u"a(*)b(*)c", u",", false, u"1,2"},
      // A trailing mask appends the rest without separator, whatever its kind.
      {u"a1b2", u"a(*)b(*)", u"||", false, u"12"},
      {u"a1b2", u"a(*)b[*]", u"||", false, u"12"},
      {u"xxabc", u"abc(*)", u"||", false, u""},
      {u"xxabcyy", u"(*)abc", u"||", false, u"xx"},
      {u"xxabcyy", u"(*)abc", u"||", true, u"xxabc"},
      // Adjacent masks fail.
      {u"a1b", u"a(*)(*)b", u"||", false, u""},
      {u"a1b", u"a[*](*)b", u"||", false, u""},
      // No masks: nothing, or the first occurrence in the source's letters.
      {u"xxABCyyabc", u"abc", u"||", false, u""},
      {u"xxABCyyabc", u"abc", u"||", true, u"ABC"},
      {u"xxyy", u"abc", u"||", true, u""},
      {u"", u"(*)", u"||", false, u""},
      {u"", u"abc", u"||", true, u""},
      // Skip gaps pass text over; the span runs from the first literal to the last consumed.
      {u"<a href=\"1.htm\">One</a>", u"href=\"(*)\"[*]>(*)<", u"||", false, u"1.htm||One"},
      {u"<a href=\"1.htm\">One</a>", u"href=\"[*]\">(*)</", u"||", true, u"href=\"1.htm\">One</"},
      // No backtracking: each literal is found at its first occurrence after the previous one.
      {u"a-x-b-y-c", u"a(*)b(*)c", u"||", false, u"-x-||-y-"},
      {u"a1c b2c", u"b(*)c", u"||", false, u"2"},
      // An empty first capture adds no separator; an empty later capture still adds one.
      {u"abxc", u"a(*)b(*)c", u"||", false, u"x"},
      {u"axbc", u"a(*)b(*)c", u"||", false, u"x||"},
      // Only ASCII letters fold; other characters compare exactly.
      {u"\u00c9T\u00c9", u"\u00e9(*)\u00e9", u"||", false, u""},
      {u"\u7b2c\u4e00\u7ae0 Title", u"\u7b2c(*)\u7ae0", u"||", false, u"\u4e00"},
      // The whole pattern being one mask returns the whole source.
      {u"abc", u"(*)", u"||", false, u"abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match(c.source, c.pattern, c.contact, u"[*]", u"(*)", c.returnAll), c.expected)
        << "source=" << TextToUtf8(c.source) << " pattern=" << TextToUtf8(c.pattern);
  }
}

TEST(Match, CallerChosenMasks) {
  EXPECT_EQ(match(u"<i>x</i><b>y</b>", u"<i>{?}</i>%%<b>{?}</b>", u"+", u"%%", u"{?}"), u"x+y");
  // Mask tokens are recognised exactly, case-sensitively.
  EXPECT_EQ(match(u"aXXb", u"a{X}b", u"||", u"[*]", u"{x}"), u"");
  // A mask that looks like an expression cuts wherever that expression matches.
  EXPECT_EQ(match(u"key=42;", u"key=\\d+;", u"||", u"[*]", u"\\d+"), u"");
  EXPECT_EQ(match(u"key=42;", u"key=@;", u"||", u"[*]", u"@"), u"42");
}

TEST(Match, HugeSourceAndManyCandidates) {
  UString page;
  for (int i = 0; i < 20000; ++i)
    page += u"<div class=\"x\">item</div>\n";
  page += u"<DIV class=\"title\">Found It</div>";
  EXPECT_EQ(match(page, u"<div class=\"title\">(*)</div>"), u"Found It");
}

TEST(Split, PlainAndRegexSeparators) {
  EXPECT_EQ(split(u""), TArrStr{u""});
  EXPECT_EQ(split(u"a||b||"), (TArrStr{u"a", u"b", u""}));
  EXPECT_EQ(split(u"a,b", u""), TArrStr{u"a,b"});
  EXPECT_EQ(split(u"aXbxc", u"x"), (TArrStr{u"aXb", u"c"}));  // case-sensitive
  // Regex literal: options as written, caseless + multi-line when none.
  EXPECT_EQ(split(u"a1b22c", u"\\d+"), (TArrStr{u"a", u"b", u"c"}));
  EXPECT_EQ(split(u"aXbxc", u"/x/m"), (TArrStr{u"aXb", u"c"}));
  EXPECT_EQ(split(u"aXbxc", u"/x/z"), (TArrStr{u"a", u"b", u"c"}));
  EXPECT_EQ(split(u"abc", u"\\d"), TArrStr{u"abc"});
  EXPECT_EQ(split(u"a)b", u"/)/i"), TArrStr{u"a)b"});  // a bad expression separates nothing
}

TEST(GetMidStr, MarkersFoundIgnoringCase) {
  EXPECT_EQ(getmidstr(u"Name: Bob;", u"name:", u";"), u" Bob");
  EXPECT_EQ(getmidstr(u"abcdef", u"b", u"x", true), u"cdef");
  EXPECT_EQ(getmidstr(u"abcdef", u"b", u"x"), u"");
  EXPECT_EQ(getmidstr(u"a;b[c", u"[", u";"), u"");  // end marker before the start marker
  EXPECT_EQ(getmidstr(u"abc;", u"", u";"), u"abc");
  EXPECT_EQ(getmidstr(u"abc;", u"a", u""), u"");
  EXPECT_EQ(getmidstr(u"", u"a", u"b", true), u"");
  // The first end marker counts even when a later one follows the start marker.
  EXPECT_EQ(getmidstr(u"x;[a;b", u"[", u";"), u"");
}

TEST(CutStr, MarkersCaseSensitiveOrTruncation) {
  EXPECT_EQ(cutstr(u"Name: Bob;", u"name:", u";"), u"");
  EXPECT_EQ(cutstr(u"Name: Bob;", u"Name:", u";"), u" Bob");
  EXPECT_EQ(cutstr(u"abc;", u"", u";"), u"");
  EXPECT_EQ(cutstr(u"abcdef", u"b", u"x", true), u"cdef");
  EXPECT_EQ(cutstr(u"abcdef", 3, u"..."), u"abc...");
  EXPECT_EQ(cutstr(u"abc", 3, u"..."), u"abc");
  EXPECT_EQ(cutstr(u"abc", 0, u""), u"");
  EXPECT_EQ(cutstr(u"abc", 10, u"..."), u"abc");
}

TEST(MatchContent, FirstAlternativeWithTextWins) {
  const UString page = u"<h1>Book</h1><span class=\"a\">Ann</span> id=42";
  EXPECT_EQ(matchcontent(page, u"<h2>(*)</h2>||<h1>(*)</h1>"), u"Book");
  EXPECT_EQ(matchcontent(page, u"(reg)id=(\\d+)"), u"42");
  EXPECT_EQ(matchcontent(page, u"(REG)/id=(?<num>\\d+)/i"), u"42");
  EXPECT_EQ(matchcontent(page, u"/class=\"a\">(\\w+)/i||<h1>(*)</h1>"), u"Ann");
  EXPECT_EQ(matchcontent(page, u"id=(\\d+)"), u"42");  // looks like an expression
  // A plain "(reg)" text that is no expression yields nothing; the next alternative is tried.
  EXPECT_EQ(matchcontent(page, u"(reg)Book||<span(*)>"), u" class=\"a\"");
  EXPECT_EQ(matchcontent(page, u"(reg)(unclosed\\d||<h1>(*)<"), u"Book");
  EXPECT_EQ(matchcontent(page, u"<h3>(*)</h3>"), u"");
}

TEST(ReplaceContent, WildcardAndPlainReplacement) {
  EXPECT_EQ(replacecontent(u"<i>x</i><i>y</i>", u"<i>(*)</i>", u"[$1]"), u"[x][y]");
  EXPECT_EQ(replacecontent(u"A-b-a", u"a", u"z"), u"z-b-z");  // plain, ignoring case
  EXPECT_EQ(replacecontent(u"<p>ad</p>text<P>ad</P>", u"<p>[*]</p>", u""), u"text");
  EXPECT_EQ(replacecontent(u"a1b2c3", u"a(*)b(*)c", u"$1"), u"1||23");
  EXPECT_EQ(matchreplace(u"none", u"<i>(*)</i>", u"x"), u"none");
  EXPECT_EQ(replacecontent(u"abc", u"", u"x"), u"abc");
}

// The loop takes the first match again after every pass, so a removal can join a new match
// across the gap. A target that contains its own pattern is applied once per match of the text
// as given: the search goes on after what a pass wrote, and the loop ends.
TEST(ReplaceContent, RemovalsRejoinAndOwnOutputIsNotReplacedAgain) {
  struct Case {
    const char16_t* content;
    const char16_t* pattern;
    const char16_t* target;
    const char16_t* expected;
  } cases[] = {
      {u"x<</b>/i>", u"</(*)>", u"", u"x"},
      {u"<</b>/</i>i>y", u"</(*)>", u"", u"i>y"},
      {u"<!--a<!--b-->c-->d", u"<!--(*)-->", u"", u"c-->d"},
      {u"<i>x</i><i>y</i>", u"<i>(*)</i>", u"<i>[$1]</i>", u"<i>[x]</i><i>[y]</i>"},
      {u"axb-ayb-axb", u"a(*)b", u"aa$1bb", u"aaxbb-aaybb-aaxbb"},
      {u"<i>x</i>", u"<i>(*)</i>", u"<i>$1</i>", u"<i>x</i>"},
      {u"<i>1</i><i>2</i><i>3</i>", u"<i>(*)</i>", u"($1)", u"(1)(2)(3)"},
      {u"a1bb", u"(*)b", u"X", u"XX"},
      {u"ab-ab", u"a(*)", u"a$1", u"ab-ab"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replacecontent(c.content, c.pattern, c.target), c.expected)
        << TextToUtf8(c.content) << " " << TextToUtf8(c.pattern) << " " << TextToUtf8(c.target);
}

}  // namespace
}  // namespace bv
