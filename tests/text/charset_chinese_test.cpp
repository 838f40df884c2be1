/*
 * Checks the Chinese text helpers. Simplified–traditional conversion is tested both by a
 * one-for-one character table and by phrases through OpenCC. Also tested are full-width to
 * half-width mapping and GetPy, which spells text in upper-case pinyin by fixed rules and caps the
 * length.
 */
#include "text/charset_chinese.h"

#include <gtest/gtest.h>

#include "text/charset_pinyin.h"
#include "text/chinese_phrases.h"

namespace bv {
namespace {

TEST(SimplifiedTraditional, TheFallbackTableConvertsWellKnownCharactersOneForOne) {
  const UString simplified = u"中国说发书龙门马们的后干";
  const UString traditional = u"中國說發書龍門馬們的後乾";
  // 后 and 干 stay: each is also one of its own traditional forms.
  EXPECT_EQ(gb2bigByCharacter(simplified), u"中國說發書龍門馬們的后干");
  EXPECT_EQ(big2gbByCharacter(traditional), u"中国说发书龙门马们的后乾");
  // Characters the table lacks pass through unchanged, including spaces, ASCII and characters
  // beyond the BMP.
  EXPECT_EQ(big2gbByCharacter(u"書龍門 ok \U0002000B"), u"书龙门 ok \U0002000B");
  EXPECT_EQ(gb2bigByCharacter(u""), u"");
}

TEST(SimplifiedTraditional, PhrasesDecideCharactersWithSeveralForms) {
  // A failed conversion means OpenCC is unavailable, so these cases are skipped rather than
  // failed.
  if (!ConvertChinesePhrases(u"书", ChineseScript::kTraditional))
    GTEST_SKIP() << "OpenCC or its dictionaries are not installed (scripts/setup)";
  struct Case {
    UString simplified;
    UString traditional;
  } cases[] = {
      {u"简体", u"簡體"},
      {u"头发", u"頭髮"},
      {u"发展", u"發展"},
      {u"理发后出发", u"理髮後出發"},
      {u"干净的树干", u"乾淨的樹幹"},
      {u"第一章 ok\r\n\U0002000B", u"第一章 ok\r\n\U0002000B"},
      {u"a\0书", u"a\0書"},
      {u"", u""},
  };
  // Each pair must convert both ways. 头发 becomes 頭髮 while 发展 keeps 發, and line breaks, an embedded
  // NUL and characters beyond the BMP survive.
  for (const Case& c : cases) {
    EXPECT_EQ(gb2big(c.simplified), c.traditional) << TextToUtf8(c.simplified);
    EXPECT_EQ(big2gb(c.traditional), c.simplified) << TextToUtf8(c.traditional);
  }
  // A lone surrogate cannot go through UTF-8: the table converts that text.
  const UString broken = u"头发\xD800";
  EXPECT_EQ(gb2big(broken), gb2bigByCharacter(broken));
}

TEST(FullToHalf, MapsFullWidthAsciiAndIdeographicSpace) {
  EXPECT_EQ(full2half(u"ＡＢ１２"), u"AB12");
  EXPECT_EQ(full2half(u"ｚ！～\u3000中。"), u"z!~ 中。");
}

// Chinese and ASCII letters come out upper-case, while full-width letters keep their case.
// Numbered symbols become their digits and Greek letters become Latin ones. Spaces and punctuation
// are dropped, and ü is spelled V, as in LVNV.
TEST(GetPy, FollowsTheByteRules) {
  struct Case {
    UString source;
    UString pinyin;
  } cases[] = {
      {u"中文 Book!", u"ZHONGWENBOOK"},
      {u"①", u"1"},
      {u"⑩⒛", u"1020"},
      {u"ａＢ", u"aB"},
      {u"α", u"A"},
      {u"Ωθ", u"OTH"},
      {u"、。", u""},
      {u"\U00020000x", u"X"},  // outside GBK: dropped, not read as digits
      {u"北京大学", u"BEIJINGDAXUE"},
      {u"绿女", u"LVNV"},
      {u"长乐略", u"ZHANGLELUE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPy(c.source), c.pinyin) << TextToUtf8(c.source);
}

// The result is cut at 255 characters, even inside a syllable.
TEST(GetPy, CutsAt255Characters) {
  const UString latin(300, u'q');
  EXPECT_EQ(GetPy(latin), UString(255, u'Q'));
  EXPECT_EQ(GetPy(UString(60, u'庄')).size(), 255u);  // ZHUANG x 60, cut inside a syllable
}

}  // namespace
}  // namespace bv
