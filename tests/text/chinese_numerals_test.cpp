#include "text/chinese_numerals.h"

#include <gtest/gtest.h>

#include <limits>

namespace bv {
namespace {

TEST(Char2Num, ReadsDigitsUnitsAndMixedNumerals) {
  struct Case {
    const char16_t* source;
    int number;
  } cases[] = {
      {u"一百二十三", 123},
      {u"十五", 15},
      {u"二十", 20},
      {u"一千零二十", 1020},
      {u"壹佰贰拾", 120},
      {u"两千", 2000},
      {u"第一百二十三章", 123},
      {u"第12章", 2},      // a digit replaces the one before it
      {u"十二万", 20010},  // 十 multiplies 1 only as the first character; 万 only the 2
      {u"一百十", 100},
      {u"第十章", 0},  // 十 not first: it multiplies the digit 0
      {u"三亿", 300000000},
      {u"玖仟玖佰玖拾玖", 9999},
      {u"", 0},
      {u"序章", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(char2num(c.source), c.number) << TextToUtf8(c.source);
}

TEST(Char2Num, Wraps32BitArithmetic) {
  // Nine 亿 of 9 each: 8.1e9, reduced modulo 2^32.
  UString source;
  for (int i = 0; i < 9; ++i)
    source += u"九亿";
  EXPECT_EQ(char2num(source), static_cast<int>(8100000000ULL % 4294967296ULL));
}

TEST(Num2Char, WritesEveryPlaceWithItsUnit) {
  struct Case {
    double num;
    const char16_t* text;
  } cases[] = {
      {0, u"零"},
      {1, u"一零零"},
      {103, u"一百零十三零零"},
      {12.34, u"一十二三四"},
      {0.125, u"一二"},  // 12.5 hundredths, halves to even
      {0.375, u"三八"},
      {10000, u"一万零千零百零十零零零"},
      {1e12, u"一万零千零百零十零亿零千零百零十零万零千零百零十零零零"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(num2char(c.num), c.text) << c.num;
}

TEST(Num2Char, RejectsWhatItCannotWrite) {
  EXPECT_THROW(num2char(-1), EConvertError);
  EXPECT_THROW(num2char(1e300), EConvertError);
  EXPECT_THROW(num2char(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

}  // namespace
}  // namespace bv
