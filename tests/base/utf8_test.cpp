#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace bv {
namespace {

Utf8Sequence Decode(std::string_view bytes) {
  return DecodeUtf8Sequence(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The edges of each sequence length, where a decoder that misses one check goes wrong.
TEST(DecodeUtf8Sequence, AcceptsTheShortestFormsUpToU10FFFFAndNothingElse) {
  struct Case {
    const char* bytes;
    size_t size;
    char32_t codePoint;  // 0 with length 0: invalid
    size_t length;
  };
  const Case cases[] = {
      {"\x00", 1, 0x00, 1},
      {"\x7F", 1, 0x7F, 1},
      {"\xC2\x80", 2, 0x80, 2},
      {"\xDF\xBF", 2, 0x7FF, 2},
      {"\xE0\xA0\x80", 3, 0x800, 3},
      {"\xED\x9F\xBF", 3, 0xD7FF, 3},
      {"\xEE\x80\x80", 3, 0xE000, 3},
      {"\xF0\x90\x80\x80", 4, 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF, 4},
      {"\xC0\x80", 2, 0, 0},              // overlong U+0000
      {"\xC1\xBF", 2, 0, 0},              // overlong U+007F
      {"\xE0\x9F\xBF", 3, 0, 0},          // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", 4, 0, 0},      // overlong U+FFFF
      {"\xED\xA0\x80", 3, 0, 0},          // high surrogate
      {"\xED\xBF\xBF", 3, 0, 0},          // low surrogate
      {"\xF4\x90\x80\x80", 4, 0, 0},      // above U+10FFFF
      {"\x80", 1, 0, 0},                  // stray continuation
      {"\xF8\x88\x80\x80\x80", 5, 0, 0},  // five-byte lead
      {"\xE4\xB8", 2, 0, 0},              // cut short
      {"\xE4\x41\x80", 3, 0, 0},          // continuation missing
  };
  for (const Case& c : cases) {
    const Utf8Sequence s = Decode(std::string_view(c.bytes, c.size));
    EXPECT_EQ(s.length, c.length) << testing::PrintToString(std::string(c.bytes, c.size));
    if (c.length > 0) {
      EXPECT_EQ(s.codePoint, c.codePoint);
    }
  }
}

TEST(Utf8ToText, ReplacesEachBadByteAndAgreesWithIsValidUtf8) {
  EXPECT_EQ(Utf8ToText("a\xC0\x80z"), u"a\uFFFD\uFFFDz");
  EXPECT_EQ(Utf8ToText("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_FALSE(IsValidUtf8("a\xC0\x80z"));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(TextToUtf8(Utf8ToText("\xF0\x9F\x98\x80 \xE4\xB8\xAD")),
            "\xF0\x9F\x98\x80 \xE4\xB8\xAD");
}

}  // namespace
}  // namespace bv
