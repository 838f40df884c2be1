// Adding a folder's files to an archive, compressing them on several threads.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/zip_file.h"
#include "library/zip_unpack.h"

namespace bv::library {

struct PackReport {
  int added = 0;
  std::vector<UnpackProblem> problems;  // files left out: names taken, unreadable, too large
  bool ok() const { return problems.empty(); }
};

// Adds the visible files of `folder` (leading "." hides a name) whose names `select` accepts,
// named `target` + file name (target is "" or ends with "/"); with `recurse` the visible
// sub-folders follow, each after the files of its parent, names in order. A name already in
// the archive is left as it is there. Files are compressed on `threads` threads (0: one per
// processor, at most 4).
PackReport AddFolder(TZipFile& zip, const std::filesystem::path& folder, const UString& target,
                     bool recurse, const std::function<bool(const UString& fileName)>& select,
                     unsigned threads = 0);

}  // namespace bv::library
