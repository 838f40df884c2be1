#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script_harness.h"

namespace bv::script {
namespace {

struct Example {
  std::string code;
  std::string output;
};

// Pairs of ```js and ```output blocks of the scripting guide.
std::vector<Example> Examples() {
  std::ifstream in(BV_TEST_DATA_DIR "/../../docs/scripting.md");
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string doc = buffer.str();
  std::vector<Example> examples;
  size_t at = 0;
  for (;;) {
    size_t js = doc.find("```js\n", at);
    if (js == std::string::npos) break;
    size_t jsEnd = doc.find("```\n", js + 6);
    size_t out = doc.find("```output\n", jsEnd);
    size_t outEnd = doc.find("```", out + 10);
    if (jsEnd == std::string::npos) break;
    // A block without an output block right after it shows code that needs the host.
    if (out != jsEnd + 4 || outEnd == std::string::npos) {
      at = jsEnd + 4;
      continue;
    }
    std::string expected = doc.substr(out + 10, outEnd - out - 10);
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    examples.push_back({doc.substr(js + 6, jsEnd - js - 6), expected});
    at = outEnd;
  }
  return examples;
}

TEST(Docs, EveryExampleOfTheScriptingGuideRuns) {
  std::vector<Example> examples = Examples();
  ASSERT_GE(examples.size(), 7u);
  for (const Example& e : examples) {
    testing::ScriptHarness h;
    EXPECT_EQ(h.Run(e.code), e.output) << e.code;
  }
}

}  // namespace
}  // namespace bv::script
