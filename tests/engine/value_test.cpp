/*
 * Fixes the conversion and operator rules of Value: the text form of each kind, reading numbers
 * from text, the wording of conversion errors, arithmetic with widening from Int32 to Int64 to
 * Double, loose and strict equality, copy-on-write arrays, appending in place, and strict UTF-8
 * decoding.
 */
#include <gtest/gtest.h>

#include "engine/convert.h"
#include "engine/operators.h"
#include "engine/script_error.h"

namespace bv::script {
namespace {

TEST(Value, TextFormsOfEachKind) {
  EXPECT_EQ(ToText(Value()), u"");
  EXPECT_EQ(ToText(Value::NullValue()), u"");
  EXPECT_EQ(ToText(Value(true)), u"True");
  EXPECT_EQ(ToText(Value(-42)), u"-42");
  // An Int64 prints as all of its digits, not in exponent form.
  EXPECT_EQ(ToText(Value(int64_t{1} << 40)), u"1099511627776");
  EXPECT_EQ(ToText(Value(3.5)), u"3.5");
  EXPECT_EQ(ToText(Value(3.0)), u"3");
  // Large and small doubles use exponent form with a capital E and no "+".
  EXPECT_EQ(ToText(Value(1e20)), u"1E20");
  EXPECT_EQ(ToText(Value(1.5e-7)), u"1.5E-7");
  EXPECT_EQ(ToText(Value::FromBytes("ab")), u"ab");
}

TEST(Value, NumbersFromText) {
  EXPECT_EQ(ToInt32(Value(u" 12 ")), 12);
  // Text takes both "$" and "0x" hexadecimal prefixes.
  EXPECT_EQ(ToInt32(Value(u"$ff")), 255);
  EXPECT_EQ(ToInt32(Value(u"0x10")), 16);
  EXPECT_DOUBLE_EQ(ToDouble(Value(u"2.5e1")), 25.0);
  EXPECT_EQ(ToInt32(Value(2.5)), 2);  // round half to even
  EXPECT_EQ(ToInt32(Value(3.5)), 4);
  // True converts to -1, not 1.
  EXPECT_EQ(ToInt32(Value(true)), -1);
  EXPECT_EQ(ToInt32(Value()), 0);
  EXPECT_THROW(ToInt32(Value(u"abc")), ScriptError);
  EXPECT_THROW(ToInt32(Value::NullValue()), ScriptError);
  // An Int64 outside the Int32 range throws instead of being cut down.
  EXPECT_THROW(ToInt32(Value(int64_t{1} << 40)), ScriptError);
  EXPECT_THROW(ToBool(Value(u"maybe")), ScriptError);
  EXPECT_TRUE(ToBool(Value(u"TRUE")));
  EXPECT_FALSE(ToBool(Value(u"0")));
}

TEST(Value, ConversionErrorNamesBothKinds) {
  try {
    ToInt32(Value(u"x"));
    FAIL();
  } catch (const ScriptError& e) {
    // The target named is Double although ToInt32 was called.
    EXPECT_EQ(e.message(), u"Could not convert variant of type (String) into type (Double)");
  }
}

TEST(Value, Arithmetic) {
  // Any text operand makes Add concatenate, so 1 + "2" is "12"; an empty value yields the other
  // operand, but null absorbs it.
  EXPECT_EQ(ToText(Add(Value(1), Value(u"2"))), u"12");
  EXPECT_EQ(ToText(Add(Value(), Value(u"x"))), u"x");
  EXPECT_EQ(Add(Value(), Value(5)).RawInt(), 5);
  EXPECT_TRUE(Add(Value::NullValue(), Value(u"x")).IsNull());
  EXPECT_EQ(Sub(Value(u"10"), Value(3)).RawInt(), 7);
  // INT32_MAX + 1 widens to Int64; INT64_MAX * 2 overflows Int64 and becomes a Double.
  Value big = Add(Value(INT32_MAX), Value(1));
  EXPECT_EQ(big.kind(), Kind::Int64);
  EXPECT_EQ(big.RawInt64(), int64_t{INT32_MAX} + 1);
  EXPECT_EQ(Mul(Value(INT64_MAX), Value(2)).kind(), Kind::Double);
  EXPECT_DOUBLE_EQ(Div(Value(7), Value(2)).RawDouble(), 3.5);
  // Mod takes the sign of the dividend, so 7 mod -3 is 1; IntDiv truncates toward zero, so -7 div
  // 2 is -3.
  EXPECT_EQ(Mod(Value(7), Value(-3)).RawInt(), 1);
  EXPECT_EQ(IntDiv(Value(-7), Value(2)).RawInt(), -3);
  EXPECT_THROW(Div(Value(1), Value(0)), ScriptError);
  EXPECT_THROW(Mod(Value(1), Value(0)), ScriptError);
  EXPECT_THROW(Sub(Value(u"a"), Value(1)), ScriptError);
  // -INT32_MIN does not fit Int32, so Negate widens it to Int64.
  EXPECT_EQ(Negate(Value(INT32_MIN)).RawInt64(), -int64_t{INT32_MIN});
  // -1 is taken as 32 bits, so shifting right by 28 leaves 0xF, that is 15.
  EXPECT_EQ(ShiftRightUnsigned(Value(-1), Value(28)).RawInt(), 15);
}

TEST(Value, ComparisonRules) {
  struct Case {
    Value a, b;
    bool equal;
  };
  // An empty value equals both '' and 0, but null equals only null; numeric text equals its
  // number, while text against text is case-sensitive.
  const Case cases[] = {
      {Value(), Value(u""), true},
      {Value(), Value(0), true},
      {Value::NullValue(), Value::NullValue(), true},
      {Value::NullValue(), Value(), false},
      {Value::NullValue(), Value(u""), false},
      {Value(1), Value(1.0), true},
      {Value(u"10"), Value(10), true},
      {Value(u"abc"), Value(10), false},
      {Value(u"a"), Value(u"A"), false},
      {Value::FromBytes("ab"), Value(u"ab"), true},
      {Value(true), Value(true), true},
      {Value::FromArray({Value(1), Value(u"x")}), Value::FromArray({Value(1), Value(u"x")}), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Equal(c.a, c.b), c.equal)
        << TextToUtf8(ToText(c.a)) << " vs " << TextToUtf8(ToText(c.b));
  }
  // Null sorts below any number, even -100.
  EXPECT_LT(Compare(Value::NullValue(), Value(-100)), 0);
  EXPECT_LT(Compare(Value(u"9"), Value(10)), 0);  // numeric text compares as number
  EXPECT_LT(Compare(Value(u"abc"), Value(u"abd")), 0);
  // StrictEqual separates text from numbers but not Int32 from Double.
  EXPECT_FALSE(StrictEqual(Value(u"1"), Value(1)));
  EXPECT_TRUE(StrictEqual(Value(1), Value(1.0)));
}

// Copying shares the items until MutableItems is called on one copy, which then gets its own.
TEST(Value, ArraysCopyOnWrite) {
  Value a = Value::FromArray({Value(1), Value(2)});
  Value b = a;
  b.MutableItems()[0] = Value(9);
  EXPECT_EQ(a.Items()[0].RawInt(), 1);
  EXPECT_EQ(b.Items()[0].RawInt(), 9);
}

TEST(Value, AppendInPlaceOnlyWhenUnshared) {
  Value s(u"ab");
  Value keep = s;
  // keep still shares s's text, so the append must copy rather than write into the shared buffer.
  AddInPlace(s, Value(u"c"));
  EXPECT_EQ(keep.RawText(), u"ab");
  EXPECT_EQ(s.RawText(), u"abc");
  // A number operand is appended as its text form.
  AddInPlace(s, Value(1));
  EXPECT_EQ(s.RawText(), u"abc1");
}

TEST(Value, Utf8RoundTrip) {
  std::u16string text = u"a\u4E2D\U0001F600";
  EXPECT_EQ(Utf8ToText(TextToUtf8(text)), text);
  // A cut-off three-byte sequence yields one replacement character per byte it has.
  EXPECT_EQ(Utf8ToText("\xE4\xB8"), u"\uFFFD\uFFFD");
  // Byte strings become text by the same strict decoder as everywhere else: an overlong form
  // (C0 80 for U+0000) is two bad bytes, not a character.
  EXPECT_EQ(DecodeBytes("a\xC0\x80"), u"a\uFFFD\uFFFD");
  EXPECT_EQ(DecodeBytes("\xE0\x80\xAF"), u"\uFFFD\uFFFD\uFFFD");
}

}  // namespace
}  // namespace bv::script
