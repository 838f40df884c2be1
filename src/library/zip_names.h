// Entry names of archives: how their bytes are read as text, and which names may be unpacked.
#pragma once

#include <string>
#include <vector>

#include "library/zip_file.h"

namespace bv::library {

// The name as text. UTF-8 when the entry says so (general-purpose flag 11), when it carries a
// Unicode path field (0x7075) that belongs to this name, or when a Unix tool wrote it and it is
// valid UTF-8 (such tools write the locale's UTF-8 without a flag); otherwise the system code
// page, which is how this program and Windows tools write names.
UString DecodeZipName(const TFileHeader& entry);

// True when the stored name bytes themselves are UTF-8 (flag 11, or a Unix tool's valid UTF-8).
bool HasUtf8Name(const TFileHeader& entry);

// The name in the form this program writes: system code page bytes.
std::string EncodeZipName(UStringView name);

// A symbolic link stored by a Unix tool (host 3 or 19, link type in the upper attribute bits).
bool IsUnixLink(const TFileHeader& entry);

// The folder parts of a name to be unpacked below a target folder (a final "/" marks a folder
// entry and leaves no empty last part). False, with the reason, for a name that would leave the
// target: an absolute path, a drive letter, a ".." part, or a NUL character; "." parts drop out.
bool SplitUnpackPath(UStringView name, std::vector<UString>& parts, std::string& reason);

}  // namespace bv::library
