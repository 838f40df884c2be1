#include <gtest/gtest.h>

#include "text/regex_ops.h"
#include "text/regexp.h"

namespace bv {
namespace {

TEST(RegexLiteral, ParsesBodyAndOptionLetters) {
  struct Case {
    const char16_t* text;
    bool literal;
    const char16_t* body;
    int options;
  } cases[] = {
      {u"/abc/i", true, u"abc", kRegCaseless},
      {u"/abc/", false, u"/abc/", 0},  // no option letter: not a literal
      {u"/(*)/", false, u"/(*)/", 0},
      {u"/a/b/", true, u"a", 0},
      {u"/a/IMSXUAG", true, u"a", 127},
      {u"/a/iz", true, u"a", kRegCaseless},  // unknown letters are ignored
      {u"abc", false, u"abc", 0},
      {u"\\d+", true, u"\\d+", kRegCaseless | kRegDotAll},  // looks like one: wrapped
      {u"a\\D", true, u"a\\D", kRegCaseless | kRegDotAll},  // upper-case escapes count
      {u"/x", false, u"/x", 0},
      {u"//i", false, u"//i", 0},
  };
  for (const auto& c : cases) {
    UString text = c.text;
    int options = -1;
    EXPECT_EQ(ParseRegexLiteral(text, options), c.literal) << TextToUtf8(c.text);
    EXPECT_EQ(text, c.body) << TextToUtf8(c.text);
    if (c.literal) {
      EXPECT_EQ(options, c.options) << TextToUtf8(c.text);
    }
  }
}

TEST(RegexLiteral, LooksLikeRegexMarks) {
  for (const char16_t* yes : {u"\\w", u"\\T", u"a.*b", u"[^x]", u"(?<n>", u"x+?", u"?!"})
    EXPECT_TRUE(LooksLikeRegex(yes)) << TextToUtf8(yes);
  for (const char16_t* no : {u"abc", u"a(*)b", u"[*]", u"a.b", u"||", u""})
    EXPECT_FALSE(LooksLikeRegex(no)) << TextToUtf8(no);
}

TEST(RegMatch, ModesAndOptions) {
  EXPECT_EQ(regmatch(u"ab12", u"\\d+"), u"\\d+");  // -1 gives the pattern
  EXPECT_EQ(regmatch(u"ab12", u"\\d+", 0), u"12");
  EXPECT_EQ(regmatch(u"ab12", u"abc", 0), u"");  // neither literal nor expression
  EXPECT_EQ(regmatch(u"AB", u"/ab/i", 0), u"AB");
  EXPECT_EQ(regmatch(u"AB", u"/ab/m", 0), u"");
  EXPECT_EQ(regmatch(u"x", u"(?<n>x)", u"n"), u"x");
  EXPECT_EQ(regmatch(u"x", u"(?<n>x)", u"m"), u"");
  EXPECT_EQ(regmatch(u"ab12", u"(\\d)(\\d)", u"2"), u"2");  // a text that reads as a number
  EXPECT_EQ(regmatch(u"ab12", u"(\\d)(\\d)", 5), u"");      // fewer groups
  EXPECT_EQ(regmatch(u"ab", u"\\d+"), u"");
  // Starts with "/" but is no literal: still an expression.
  EXPECT_EQ(regmatch(u"http://h/BOOK/12.html", u"/book/\\d+\\.html", 0), u"/BOOK/12.html");
  EXPECT_EQ(regmatch(u"http://h/book/12.html", u"/book/", 0), u"");
  EXPECT_EQ(regmatch(u"\u7b2c12\u7ae0", u"/\u7b2c(\\d+)\u7ae0/i", 1), u"12");
}

TEST(RegMatch, BadExpressionsAndEmptyMatchesGiveNothing) {
  EXPECT_EQ(regmatch(u"abc", u"(\\d", 0), u"");
  EXPECT_EQ(regmatch(u"abc", u"/[z-a]/i", 0), u"");
  EXPECT_EQ(regmatch(u"abc", u"/^/m", 0), u"");  // can only match the empty string
  EXPECT_EQ(regmatch(u"abc", u"/x*/i", 0), u"");
  EXPECT_EQ(regmatchs(u"abc", u"(\\d||/b/i", 0), u"b");
}

TEST(RegMatchs, StopsAtTheFirstAlternativeThatMatches) {
  EXPECT_EQ(regmatchs(u"id=7 no=8", u"/zz(\\d)/i||/no=(\\d)/i||/id=(\\d)/i", 1), u"8");
  EXPECT_EQ(regmatchs(u"id=7", u"/zz/i||/yy/i", 0), u"");
  // A match whose group is empty still stops the search.
  EXPECT_EQ(regmatchs(u"ab", u"/a(x?)b/i||/(a)/i", 1), u"");
}

TEST(RegReplace, TemplatesAndTargetCodes) {
  EXPECT_EQ(regreplace(u"a1b22", u"\\d+", u"#"), u"a#b#");
  EXPECT_EQ(regreplace(u"ab", u"b", u"x#13y"), u"ax\ry");  // any text is an expression here
  EXPECT_EQ(regreplace(u"ab", u"/b/i", u"x#13y#10z#SPACE"), u"ax\ry\nz");
  EXPECT_EQ(regreplace(u"", u"/b/i", u"x"), u"");
  EXPECT_EQ(regreplace(u"ab", u"", u"x"), u"ab");
  EXPECT_EQ(regreplace(u"x9", u"(reg)\\d", u"#"), u"x#");
  struct Case {
    const char16_t* pattern;
    const char16_t* target;
    const char16_t* expected;
  } cases[] = {
      {u"/(\\w+) (\\w+)/i", u"$2 \\1", u"world hello"},
      {u"/(\\w+) (\\w+)/i", u"$$\\$\\\\", u"$$\\"},
      {u"/(?<first>\\w+) (\\w+)/i", u"\\g<first>!", u"hello!"},
      {u"/(\\w+) (\\w+)/i", u"\\U$1 \\L$2", u"HELLO world"},
      {u"/(\\w+) (\\w+)/i", u"\\F$1", u"Hello"},
      {u"/(.+)/i", u"\\I$1", u"Hello World"},
      {u"/(\\w+) (\\w+)/i", u"[$3]", u"[]"},  // a missing group inserts nothing
      {u"/(\\w+) (\\w+)/i", u"$10", u"hello0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(regreplace(u"hello world", c.pattern, c.target), c.expected) << TextToUtf8(c.target);
  EXPECT_THROW(regreplace(u"abc", u"/(a/i", u"x"), RegexError);
}

TEST(RegReplaces, PairsOfPatternsAndReplacements) {
  EXPECT_EQ(regreplaces(u"abc", u"a||1||c"), u"1b");
  EXPECT_EQ(regreplaces(u"a1b22", u"(reg)\\d+||#"), u"a#b#");
  EXPECT_EQ(regreplaces(u"<i>x</i>y", u"<i>(*)</i>||[$1]||y||#13"), u"[x]\r");
  EXPECT_EQ(regreplaces(u"A1", u"\\d||N||  ||ignored"), u"AN");
  EXPECT_THROW(regreplaces(u"abc", u"(reg)(a||x"), RegexError);
}

TEST(RegExpObject, MatchNextCountsAndGroups) {
  TRegExp reg;  // a script's object starts with no option
  EXPECT_TRUE(reg.Match(u"a1 B22 c333", u"([a-z])(\\d+)"));
  EXPECT_EQ(reg.MatchString(), u"a1");
  EXPECT_EQ(reg.SubMatchCount(), 2);
  EXPECT_EQ(reg.SubMatchs(2), u"1");
  EXPECT_EQ(reg.MatchCount(), 2);       // case-sensitive: B22 does not match
  EXPECT_EQ(reg.MatchString(), u"a1");  // state restored
  EXPECT_EQ(reg.Matchs(1), u"c333");
  EXPECT_EQ(reg.Matchs(5), u"");
  EXPECT_TRUE(reg.MatchNext());
  EXPECT_EQ(reg.MatchString(), u"c333");
  EXPECT_FALSE(reg.MatchNext());
  EXPECT_FALSE(reg.FoundMatch());
  EXPECT_EQ(reg.MatchCount(), 0);
  EXPECT_THROW(reg.MatchString(), RegexError);
  EXPECT_THROW(reg.SubMatchCount(), RegexError);

  reg.SetOptions(kRegCaseless);
  EXPECT_TRUE(reg.test(u"a1 B22", u"(?<letter>[a-z])(\\d+)"));
  EXPECT_EQ(reg.MatchCount(), 2);
  EXPECT_EQ(reg.SubMatchs(u"letter"), u"a");
  EXPECT_EQ(reg.SubMatchs(u"nothing"), u"");
  EXPECT_EQ(reg.RegEx(), u"(?<letter>[a-z])(\\d+)");
  EXPECT_THROW(reg.Match(u"x", u"(x"), RegexError);
}

TEST(RegExpObject, ReplaceAndSplit) {
  TRegExp reg;
  reg.SetRegEx(u"\\d");
  EXPECT_EQ(reg.Replace(u"a1b2", u"<$0>"), u"a<1>b<2>");
  EXPECT_EQ(reg.Replace(u"ab", u"#"), u"ab");
  EXPECT_EQ(reg.Replace(u"a1", u"#13"), u"a#13");  // no target-code conversion here
  // Split is always by expression: a plain pattern is wrapped with options i + s.
  EXPECT_EQ(reg.Split(u"aXbxc", u"x"), (std::vector<UString>{u"a", u"b", u"c"}));
  EXPECT_EQ(reg.Split(u"a1b", u"/\\d/m"), (std::vector<UString>{u"a", u"b"}));
  EXPECT_THROW(reg.Split(u"a)b", u")"), RegexError);
}

TEST(RegExpObject, AnyNewlineAndLoneSurrogates) {
  TRegExp reg;
  reg.SetOptions(kRegMultiLine);
  EXPECT_TRUE(reg.Match(u"a\r\nb", u"^b$"));
  EXPECT_EQ(reg.MatchCount(), 1);
  // Invalid UTF-16 in the subject never crashes and does not stop other matches.
  EXPECT_TRUE(reg.Match(u"\xD800x", u"x"));
  EXPECT_EQ(reg.MatchString(), u"x");
}

TEST(RegExpObject, CompilesOncePerExpression) {
  TRegExp reg;
  reg.SetRegEx(u"(\\d)");
  EXPECT_TRUE(reg.Match(u"5"));
  reg.SetRegEx(u"(\\d)");  // same text: the compiled form stays
  EXPECT_TRUE(reg.Match(u"7"));
  EXPECT_EQ(reg.SubMatchs(1), u"7");
  reg.SetRegEx(u"(x)");
  EXPECT_FALSE(reg.Match(u"7"));
}

// Long runs of a repeated group pass the machine stack the JIT gets by default: the match
// goes on with a larger JIT stack, then with the interpreter, and never fails for it.
TEST(RegExpObject, LongRepetitionsOutgrowNoStack) {
  TRegExp reg;
  reg.SetRegEx(u"<a(?:\"|x)+>");
  for (size_t quotes : {800u, 30000u, 300000u}) {
    const UString tag = u"<a" + UString(quotes, u'"') + u">";
    EXPECT_TRUE(reg.Match(u"before " + tag + u" after")) << quotes;
    EXPECT_EQ(reg.MatchLength(), tag.size()) << quotes;
  }
}

// A start position the engine gives up on (its match limit) is passed over in step-over mode,
// and matches before and after it still count; otherwise the error reaches the caller.
TEST(RegExpObject, StepsOverPositionsTheEngineGivesUpOn) {
  const UString subject = u"ab xab " + UString(24, u'a') + u"c ab aab";
  TRegExp reg;
  reg.SetRegEx(u"(a+)+b");
  reg.SetMatchLimit(20000);
  EXPECT_THROW(reg.Replace(subject, u"#"), RegexError);
  reg.SetStepOverEngineLimits(true);
  // Every start inside the long run of a gives up; the short runs near its end still finish.
  EXPECT_EQ(reg.Replace(subject, u"#"), u"# x# " + UString(24, u'a') + u"c # #");
  EXPECT_EQ(reg.Split(u"ab" + UString(24, u'a') + u"c ab", u"(a+)+b"),
            (std::vector<UString>{u"", UString(24, u'a') + u"c ", u""}));
}

TEST(RegexErrorReport, NamesPatternAndEngineMessage) {
  try {
    regreplace(u"abc", u"/(a/i", u"x");
    FAIL();
  } catch (const RegexError& e) {
    UString report = RegexErrorReport(u"/(a/i", e);
    EXPECT_EQ(report.rfind(u"check it regex:/(a/i;missing closing parenthesis", 0), 0u)
        << TextToUtf8(report);
  }
}

}  // namespace
}  // namespace bv
