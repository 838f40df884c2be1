// Resolving links against page addresses, and file paths against folders.
#pragma once

#include "base/ustring.h"

namespace bv {

// `path` resolved against the page address `url`. In file mode an empty `url` means the current
// directory and `path` is a file path. "\" counts as "/". Never throws.
UString abspath(UStringView url, UStringView path, bool fileMode = false);

// True for "\\server..." paths, drive paths ("c:...") and absolute paths ("/...").
bool IsLocalPath(UStringView text);

// A file path made absolute against the installation folder (AppPath); "\" counts as "/".
// Addresses and drive paths come back as they are.
UString ExpandPath(UStringView path);

// `path` joined to `folder` when relative, with "." and ".." segments resolved and repeated
// slashes collapsed; "\" counts as "/". A trailing "/" is kept.
UString ExpandFileName(UStringView path, UStringView folder);

}  // namespace bv
