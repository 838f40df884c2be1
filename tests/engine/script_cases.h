// Tables of small scripts and what each prints, run as parameterised tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script_harness.h"

namespace bv::script::testing {

// One row: the test's name, the source, and what it prints (or the error it stops with).
struct ScriptCase {
  const char* name;
  const char* source;
  const char* expected;
};

inline void ExpectPrints(ScriptHarness& harness, const ScriptCase& c) {
  EXPECT_EQ(harness.Run(c.source), c.expected) << c.source;
}

// In a fresh harness, in `language` (null: the default grammar).
inline void ExpectPrints(const ScriptCase& c, const char16_t* language = nullptr) {
  ScriptHarness harness;
  if (language) harness.interp.SetLanguage(language);
  ExpectPrints(harness, c);
}

// Names each instance of a parameterised test after its row.
inline std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& info) {
  return info.param.name;
}

}  // namespace bv::script::testing
