// replacecontent's single pass against the pass-by-pass loop it stands in for.
#include "text/replace_content.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/text_case.h"

namespace bv {
namespace {

UString Number(size_t i) {
  return AsciiToText(std::to_string(i));
}

struct Input {
  const char* name;
  UString content;
  const char16_t* pattern;
  const char16_t* target;
};

// Pages with many distinct matches, the kind the HTML steps and site rules meet: each must take
// the single pass and give what the loop gives.
std::vector<Input> ManyDistinctMatches() {
  UString comments, closing, headings, links, mixedCase;
  for (size_t i = 0; i < 400; ++i) {
    const UString n = Number(i);
    comments += u"<p>text " + n + u"</p><!-- slot " + n + u" --><!-- slot " + Number(i % 7) +
                u" -->\u4e2d\u6587";
    closing += u"<b class=\"c" + n + u"\">x</b" + Number(i % 13) + u"><i>" + n + u"</i" + n + u">";
    headings += u"<h2 id=\"" + n + u"\">Chapter " + Number(i % 40) + u"</h2><p>" + n + u"</p>";
    links += u"<a href=\"/book/" + n + u".html\">" + n + u"</a><A HREF=\"/book/" + Number(i % 9) +
             u".html\">again</A>";
    mixedCase += u"<!--\u00c9t\u00e9 " + Number(i % 50) + u"--><!--\u00e9T\u00c9 " +
                 Number(i % 50) + u"-->z";
  }
  return {
      {"comments", comments, u"<!--(*)-->", u""},
      {"closing tags", closing, u"</(*)>", u""},
      {"headings", headings, u"<h2[*]>(*)</h2>", u"[$1]"},
      {"links", links, u"<a href=\"(*)\">", u"<$1>"},
      {"case copies", mixedCase, u"<!--(*)-->", u"{$1}"},
  };
}

TEST(ReplaceContent, OnePassOverManyDistinctMatchesAgreesWithTheLoop) {
  for (const Input& in : ManyDistinctMatches()) {
    const UString byPasses = ReplaceContentByPasses(in.content, in.pattern, in.target);
    const std::optional<UString> once = ReplaceInOnePass(
        in.content, CutMatchPattern(in.pattern, u"[*]", u"(*)"),
        [&](const UString& captures) { return ReplaceAllText(in.target, u"$1", captures); });
    ASSERT_TRUE(once.has_value()) << in.name;
    EXPECT_TRUE(*once == byPasses) << in.name;
    EXPECT_TRUE(replacecontent(in.content, in.pattern, in.target) == byPasses) << in.name;
    EXPECT_NE(byPasses, in.content) << in.name;
  }
}

// Cases where passes interact: removals that join a new match across the gap, copies inside
// later matches, copies that differ in case, characters equal to ASCII letters only under full
// case folding, targets that contain the pattern.
TEST(ReplaceContent, InteractingPassesAgreeWithTheLoop) {
  const Input cases[] = {
      {"joined at the end", u"x<</b>/i>", u"</(*)>", u""},
      {"joined after a later match", u"x<</b>/i><u>y</u>", u"</(*)>", u""},
      {"joined before a failing match", u"x<</b>/i>y</", u"</(*)>", u""},
      {"joined into a target", u"a</b>/c>", u"</(*)>", u"<"},
      {"copy inside a match", u"<x><a<x>>", u"<(*)>", u"X"},
      {"copy across a removal", u"aXc aYaXcc aZ", u"a(*)c", u""},
      {"copies by case", u"<B>x</B><b>X</b>", u"<b>(*)</b>", u"[$1]"},
      {"dotless i", u"<i>1</i><\u0131>2</\u0131><I>3</I>", u"<i>(*)</i>", u"{$1}"},
      {"long s", u"<s>1</s><\u017f>1</\u017f>", u"<s>(*)</s>", u""},
      {"pieces outside ASCII", u"\u00e91- \u00c91- \u00e92-", u"\u00e9(*)-", u"[$1]"},
      {"target with the pattern", u"<i>1</i><i>2</i>", u"<i>(*)</i>", u"<i><i>$1</i></i>"},
      {"target joining", u"<a>b>c", u"<(*)>", u"<"},
  };
  for (const Input& in : cases)
    EXPECT_EQ(replacecontent(in.content, in.pattern, in.target),
              ReplaceContentByPasses(in.content, in.pattern, in.target))
        << in.name;
}

// Random texts made of pieces that make passes interact. Whatever path replacecontent takes,
// the result is the loop's.
TEST(ReplaceContent, RandomTextsAgreeWithTheLoop) {
  const char16_t* pieces[] = {u"</b>",   u"</i>",   u"<",      u"/",   u">",   u"</",
                              u"b>",     u"x",      u"<!--",   u"-->", u"<i>", u"I",
                              u"\u0131", u"\u017f", u"s",      u"<a",  u"A>",  u"a",
                              u"B",      u"\u00e9", u"\u00c9", u"-",   u" "};
  const char16_t* patterns[] = {u"<(*)>",      u"</(*)>",    u"<a(*)>", u"a(*)b",
                                u"<!--(*)-->", u"a[*]b(*)>", u"(*)b",   u"ab(*)",
                                u"<(*)>(*)<",  u"-(*)-",     u"A(*)a",  u"<[*]>(*)</",
                                u"<i>(*)</i>", u"s(*)i",     u"</(*)",  u"\u00e9(*)-"};
  const char16_t* targets[] = {u"", u"x", u"[$1]", u"<", u"a", u"$1$1", u"\u00c9", u"<$1>", u"/"};
  std::mt19937 random(16);
  int onePass = 0;
  for (int round = 0; round < 6000; ++round) {
    UString content;
    const size_t length = random() % 24;
    for (size_t i = 0; i < length; ++i)
      content += pieces[random() % std::size(pieces)];
    const char16_t* pattern = patterns[random() % std::size(patterns)];
    const char16_t* target = targets[random() % std::size(targets)];
    const UString expected = ReplaceContentByPasses(content, pattern, target);
    EXPECT_EQ(replacecontent(content, pattern, target), expected)
        << TextToUtf8(content) << " | " << TextToUtf8(pattern) << " | " << TextToUtf8(target);
    onePass += ReplaceInOnePass(
                   content, CutMatchPattern(pattern, u"[*]", u"(*)"),
                   [&](const UString& captures) { return ReplaceAllText(target, u"$1", captures); })
                   .has_value();
  }
  // Many cases take the single pass, so the comparison above is largely about it.
  EXPECT_GT(onePass, 1500);
}

}  // namespace
}  // namespace bv
