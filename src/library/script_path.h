// File paths as scripts name them ("\" or "/" separators, names matched ignoring case when the
// exact name is missing), and file writes that never leave a half-written file behind.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/ustring.h"

namespace bv::library {

namespace fs = std::filesystem;

// The path with "\" read as "/". An existing entry is used as named; otherwise each component
// that is missing is matched against its folder's entries ignoring case, and the rest is kept as
// written. Relative paths stay relative (to the process's current folder).
fs::path ResolveScriptPath(UStringView scriptPath);

// The same, with a relative path taken below the installation folder.
fs::path ResolveUnderAppPath(UStringView scriptPath);

// Replaces (or creates) the file: the bytes go to a temporary file beside it, which is then
// renamed over the target, so a failed write leaves the old file whole. The target's permissions
// are kept. On failure errno tells why and the result is false.
bool ReplaceFile(const fs::path& target, std::string_view bytes);

// The same with the bytes written by `write` to the temporary file's descriptor; false from it
// (errno set) abandons the temporary file.
bool ReplaceFileWith(const fs::path& target, const std::function<bool(int fd)>& write);

// Appends to the file, creating it when missing. False (errno set) on failure.
bool AppendToFile(const fs::path& target, std::string_view bytes);

// The whole file; false (errno set) when it cannot be read.
bool ReadWholeFile(const fs::path& file, std::string& bytes);

// Copies the file's bytes and permissions over (or to) the target the way ReplaceFile writes.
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
