// The strict fast UTF-8 decoder agrees with the text library's validator and decoder.
#include <gtest/gtest.h>

#include "http/fast_utf8.h"
#include "text/charset.h"

namespace bv {
namespace {

TEST(FastUtf8, AgreesWithTheLibraryOnEdgeCases) {
  const std::string cases[] = {
      "",
      "plain ascii text that is longer than sixteen bytes, twice over",
      "\xE4\xB8\xAD\xE6\x96\x87 mixed with ascii \xF0\x9F\x98\x80 and more ascii here.",
      std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b'),
      "\xC0\xAF",                         // overlong
      "\xE0\x80\xAF",                     // overlong
      "\xED\xA0\x80",                     // surrogate
      "\xF4\x90\x80\x80",                 // above U+10FFFF
      "\xF0\x9F\x98",                     // truncated
      std::string(20, 'x') + "\xE4\xB8",  // truncated after a fast run
      "\x80",                             // lone continuation
      "\xFF",
  };
  for (const std::string& bytes : cases) {
    UString text;
    const bool ok = DecodeUtf8Strict(bytes, text);
    EXPECT_EQ(ok, IsValidUtf8(bytes)) << bytes;
    if (ok) {
      EXPECT_EQ(text, Utf8ToText(bytes)) << bytes;
    }
  }
}

}  // namespace
}  // namespace bv
