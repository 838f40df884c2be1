// A temporary folder for database files, removed with its contents at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/ustring.h"

namespace bv::testing {

// Each test gets a fresh folder from mkdtemp. TearDown removes it with an error_code, so a failed
// removal does not throw.
class DbFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "bv_db.XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // FileText gives the same path as UString for the code under test.
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  UString FileText(const std::string& name) const { return Utf8ToText(File(name)); }
  // Writes in binary mode so bytes such as a BOM or CR LF land unchanged, replacing any earlier
  // file. Returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return File(name);
  }

  std::filesystem::path dir_;
};

}  // namespace bv::testing
