// A temporary installation folder for content tests, removed with its contents at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/ustring.h"

namespace bv::testing {

class InstallFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "bv_site.XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    home_ = root_ / "home";
    std::filesystem::create_directories(home_ / "system");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Writes below the installation folder, creating folders.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const {
    return WriteAt(home_ / relative, bytes);
  }
  static std::filesystem::path WriteAt(const std::filesystem::path& file,
                                       const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }
  UString HomeText() const { return Utf8ToText(home_.string() + "/"); }
  UString SystemText() const { return Utf8ToText((home_ / "system").string() + "/"); }

  std::filesystem::path root_;  // holds the installation folder and files outside it
  std::filesystem::path home_;
};

}  // namespace bv::testing
