#include "text/charset_chinese.h"

#include <gtest/gtest.h>

#include "text/charset_pinyin.h"

namespace bv {
namespace {

TEST(SimplifiedTraditional, ConvertsWellKnownCharactersOneForOne) {
  const UString simplified = u"中国说发书龙门马们的后干";
  const UString traditional = u"中國說發書龍門馬們的後乾";
  // 后 and 干 stay in gb2big: each is also one of its own traditional forms.
  EXPECT_EQ(gb2big(simplified), u"中國說發書龍門馬們的后干");
  EXPECT_EQ(big2gb(traditional), u"中国说发书龙门马们的后乾");
  EXPECT_EQ(big2gb(u"書龍門 ok \U0002000B"), u"书龙门 ok \U0002000B");
  EXPECT_EQ(gb2big(u""), u"");
}

TEST(FullToHalf, MapsFullWidthAsciiAndIdeographicSpace) {
  EXPECT_EQ(full2half(u"ＡＢ１２"), u"AB12");
  EXPECT_EQ(full2half(u"ｚ！～\u3000中。"), u"z!~ 中。");
}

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

TEST(GetPy, CutsAt255Characters) {
  const UString latin(300, u'q');
  EXPECT_EQ(GetPy(latin), UString(255, u'Q'));
  EXPECT_EQ(GetPy(UString(60, u'庄')).size(), 255u);  // ZHUANG x 60, cut inside a syllable
}

}  // namespace
}  // namespace bv
