/*
 * Checks the decimal readers on UTF-16 and narrow views. ReadInteger accepts only a whole text
 * that fits the target type. ReadDigits reads leading digits and returns how many it consumed.
 * Both leave the output untouched on failure.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bv {
namespace {

TEST(ReadInteger, TakesTheWholeTextWithinTheTypeOnly) {
  struct Case {
    std::u16string_view text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {u"0", true, 0},
      {u"-0", true, 0},
      {u"007", true, 7},
      {u"2147483647", true, INT32_MAX},
      {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"99999999999999999999999", false, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u"+5", false, 0},  // a "+" is the caller's to allow
      {u" 5", false, 0},
      {u"5 ", false, 0},
      {u"--5", false, 0},
      {u"\uFF15", false, 0},  // a full-width digit is no digit
  };
  for (const Case& c : cases) {
    // -99 is a sentinel: a refused text must leave it in place, which the next check compares
    // against.
    int32_t value = -99;
    EXPECT_EQ(ReadInteger(c.text, value), c.ok) << testing::PrintToString(std::u16string(c.text));
    EXPECT_EQ(value, c.ok ? c.value : -99);
  }
  // The int64_t overload keeps the same rules at the wider edges: the minimum is accepted, and one
  // past the maximum is refused.
  int64_t wide = 0;
  EXPECT_TRUE(ReadInteger(std::string_view("-9223372036854775808"), wide));
  EXPECT_EQ(wide, INT64_MIN);
  EXPECT_FALSE(ReadInteger(std::string_view("9223372036854775808"), wide));
}

TEST(ReadDigits, ReadsTheLeadingDigitsAndRefusesWhatDoesNotFit) {
  int value = -1;
  EXPECT_EQ(ReadDigits(std::u16string_view(u"404 Not Found"), value), 3u);
  EXPECT_EQ(value, 404);
  EXPECT_EQ(ReadDigits(std::u16string_view(u"-1"), value), 0u);
  EXPECT_EQ(ReadDigits(std::string_view("x1"), value), 0u);
  // One above INT32_MAX: the read fails as a whole and returns 0, rather than stopping after the
  // digits that fit.
  EXPECT_EQ(ReadDigits(std::string_view("2147483648"), value), 0u);
  EXPECT_EQ(value, 404);  // untouched by a failed read
  uint8_t byte = 0;
  EXPECT_EQ(ReadDigits(std::string_view("255;"), byte), 3u);
  EXPECT_EQ(ReadDigits(std::string_view("256"), byte), 0u);
}

}  // namespace
}  // namespace bv
