// The pascal, c and basic examples of the scripting guide run and print what the guide says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/script_harness.h"

namespace bv::script {
namespace {

TEST(GrammarDocs, EveryPascalCAndBasicExampleRuns) {
  std::ifstream in(BV_TEST_DATA_DIR "/../../docs/scripting.md");
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string doc = buffer.str();
  int ran = 0;
  // Each fence kind is scanned on its own, and searching again from at + 1 finds the next example
  // of that kind.
  for (const char* fence : {"```pascal\n", "```c\n", "```basic\n"}) {
    std::string open(fence);
    for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
      size_t codeEnd = doc.find("```\n", at + open.size());
      size_t out = doc.find("```output\n", codeEnd);
      // codeEnd + 4 is just past the closing "```\n", so the output block must follow the code
      // immediately.
      ASSERT_EQ(out, codeEnd + 4) << "an output block follows each example";
      size_t outEnd = doc.find("```", out + 10);
      std::string code = doc.substr(at + open.size(), codeEnd - at - open.size());
      std::string expected = doc.substr(out + 10, outEnd - out - 10);
      // The newline before the closing fence belongs to the block, so it is dropped before
      // comparing.
      if (!expected.empty() && expected.back() == '\n') expected.pop_back();
      testing::ScriptHarness h;
      EXPECT_EQ(h.Run(code), expected) << code;
      ++ran;
    }
  }
  EXPECT_GE(ran, 3);
}

}  // namespace
}  // namespace bv::script
