// Unpacking an archive into a folder without ever writing outside it: names that climb out,
// absolute names and links are refused, every folder is opened without following links, and
// each file is written under a temporary name and renamed into place only once its size and
// CRC-32 have been checked.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/zip_file.h"

namespace bv::library {

struct UnpackProblem {
  UString entry;
  std::string reason;
};

struct UnpackReport {
  int files = 0;
  int folders = 0;
  std::vector<UnpackProblem> problems;  // entries skipped, in archive order
  bool ok() const { return problems.empty(); }
};

// Unpacks the entries `select` accepts (by name as text) into `folder`, which must exist.
// `namePrefix` is put in front of each entry's first part (a target written without a final
// separator runs together with the names). Existing files are replaced; a missing name is
// matched ignoring case against the existing ones, as script paths are.
UnpackReport UnpackZip(const TZipFile& zip, const std::filesystem::path& folder,
                       const std::string& namePrefix,
                       const std::function<bool(const UString& name)>& select);

}  // namespace bv::library
