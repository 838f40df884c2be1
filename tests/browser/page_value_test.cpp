/*
 * Tests that page values keep their kind and text when parsed from JSON, how commands read them as
 * booleans and integers, how answers round-trip through ToJson and FromJson, and how TJScriptArray
 * reads arrays, objects and plain text by property name.
 */
#include "browser/page_value.h"

#include <gtest/gtest.h>

#include "browser/jscript_array.h"

namespace bv {
namespace {

using Kind = PageValue::Kind;

TEST(PageValue, ArgumentsKeepTheirKindsAndReadAsText) {
  // There are eight values, one of each kind. The last is 2^53 + 1, which a double would round to
  // 9007199254740992, so the expected text shows that the digits are kept as written.
  const auto args = PageValue::ArgumentsFromJson(
      R"([1, 2.5, "中\"q", true, null, {"a": 1}, [1, 2], 9007199254740993])");
  ASSERT_EQ(args.size(), 8u);
  const struct {
    Kind kind;
    const char16_t* text;
  } expected[] = {
      {Kind::kNumber, u"1"},     {Kind::kNumber, u"2.5"},
      {Kind::kText, u"中\"q"},   {Kind::kBoolean, u"true"},
      {Kind::kNull, u""},        {Kind::kObject, u"{\"a\":1}"},
      {Kind::kObject, u"[1,2]"}, {Kind::kNumber, u"9007199254740993"},
  };
  // Objects and arrays both report kObject and read back as compact JSON, with the space after the
  // colon dropped. Null reads as empty text.
  for (size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(args[i].kind(), expected[i].kind) << i;
    EXPECT_EQ(args[i].AsText(), expected[i].text) << i;
  }
  // A truncated array and a top level that is not an array both give no arguments.
  EXPECT_TRUE(PageValue::ArgumentsFromJson("[1,").empty());
  EXPECT_TRUE(PageValue::ArgumentsFromJson(R"({"a":1})").empty());
}

// Text is trimmed and compared without case for "true". Text that is not a number, such as "true"
// or "yes", falls back to the -1 passed to AsInteger, while "-8" counts as true and Number(2.9)
// reads as 2.
TEST(PageValue, BooleansAndIntegersAsCommandsReadThem) {
  const struct {
    PageValue value;
    bool boolean;
    std::int64_t integer;
  } cases[] = {
      {PageValue::Text(u"true"), true, -1},
      {PageValue::Text(u" TRUE "), true, -1},
      {PageValue::Text(u"1"), true, 1},
      {PageValue::Text(u"0"), false, 0},
      {PageValue::Text(u"yes"), false, -1},
      {PageValue::Text(u"-8"), true, -8},
      {PageValue::Number(2.9), true, 2},
      {PageValue::Number(0), false, 0},
      {PageValue::Boolean(true), true, 1},
      {PageValue::Null(), false, -1},
      {PageValue(), false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.AsBoolean(), c.boolean) << TextToUtf8(c.value.AsText());
    EXPECT_EQ(c.value.AsInteger(-1), c.integer) << TextToUtf8(c.value.AsText());
  }
}

TEST(PageValue, AnswersTravelAsJsonAndBack) {
  for (const PageValue& v :
       {PageValue::Text(u"a\"b\\c\n中"), PageValue::Integer(1LL << 40), PageValue::Number(-0.25),
        PageValue::Boolean(false), PageValue::Null()})
    EXPECT_EQ(PageValue::FromJson(v.ToJson()).AsText(), v.AsText()) << v.ToJson();
  // Undefined has no JSON form: the page reads an empty answer as undefined.
  EXPECT_EQ(PageValue().ToJson(), "");
  // Infinity has no JSON number, so it is written as null.
  EXPECT_EQ(PageValue::Number(std::numeric_limits<double>::infinity()).ToJson(), "null");
}

// Array elements are read by decimal index and object members by exact, case-sensitive name.
// Missing, negative or out-of-range names give null. An object's length comes from its "length"
// member, and the text "7" reads as 7; without that member the length is 0.
TEST(TJScriptArray, ReadsArraysAndObjectsByPropertyName) {
  const TJScriptArray array(PageValue::FromJson(R"(["a", {"url": "bv:/x"}, 3])"));
  EXPECT_EQ(array.Length(), 3);
  EXPECT_EQ(array.ReadProperty(u"0").AsText(), u"a");
  EXPECT_EQ(array.ReadProperty(u"2").AsInteger(), 3);
  EXPECT_TRUE(array.ReadProperty(u"3").IsNull());
  EXPECT_TRUE(array.ReadProperty(u"-1").IsNull());
  const TJScriptArray inner(array.ReadProperty(u"1"));
  EXPECT_EQ(inner.ReadProperty(u"url").AsText(), u"bv:/x");
  EXPECT_TRUE(inner.ReadProperty(u"URL").IsNull());
  EXPECT_EQ(inner.Length(), 0);

  const TJScriptArray withLength(PageValue::FromJson(R"({"length": "7"})"));
  EXPECT_EQ(withLength.Length(), 7);

  const TJScriptArray text(PageValue::Text(u"[1,2]"));
  // A text value holding JSON is not parsed, so it is neither an array nor has any elements.
  EXPECT_FALSE(TJScriptArray::IsJScriptArray(PageValue::Text(u"[1,2]")));
  EXPECT_EQ(text.Length(), 0);
  EXPECT_TRUE(text.ReadProperty(u"0").IsNull());
}

}  // namespace
}  // namespace bv
