// File paths as scripts name them ("\" or "/" separators, names matched ignoring case when the
// exact name is missing), and copying and moving files as scripts ask for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv::library {

namespace fs = std::filesystem;

// The path with "\" read as "/". An existing entry is used as named; otherwise each component
// that is missing is matched against its folder's entries ignoring case, and the rest is kept as
// written. Relative paths stay relative (to the process's current folder).
fs::path ResolveScriptPath(UStringView scriptPath);

// The same, with a relative path taken below the installation folder.
fs::path ResolveUnderAppPath(UStringView scriptPath);

// Copies the file's bytes and permissions over (or to) the target the way ReplaceFile
// (base/file_io.h) writes.
bool CopyFileReplacing(const fs::path& source, const fs::path& target);

// Moves (renames) a file or folder; an existing target makes it fail (EEXIST). A file moves
// across file systems by copy and delete, a folder does not.
bool MoveEntry(const fs::path& from, const fs::path& to);

// The first entry the path names: itself when it exists, else, when its last component holds
// "*" or "?", the first match in its folder (names in order). Nothing when there is none.
std::optional<fs::path> FindFirstEntry(UStringView scriptPath);

// The error text of errno, for script messages.
UString ErrnoText(int error);

}  // namespace bv::library
