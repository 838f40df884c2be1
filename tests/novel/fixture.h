// Pages kept in tests/data/novel, decoded as a download would be (UTF-8, else the ANSI code page).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "base/ustring.h"
#include "text/charset.h"

namespace bv::testing {

inline std::string ReadFixtureBytes(const std::string& name) {
  std::ifstream file(std::string(BV_TEST_DATA_DIR) + "/novel/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline UString ReadFixture(const std::string& name) {
  return BytesToText(ReadFixtureBytes(name), kNoCodePage);
}

}  // namespace bv::testing
