// The program's log files ("error", "debug", ...): NAME.log in the installation folder, one
// "[time]text" line per entry. A file past 10 MiB is moved aside to NAME_n.log (the first free n)
// before the next entry, so no log grows without bound.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/ustring.h"

namespace bv::shell {

inline constexpr std::uintmax_t kLogRotateBytes = 10 * 1024 * 1024;

// Appends one entry to `folder`/NAME.log; false when it cannot be written.
bool AppendLogEntry(const std::filesystem::path& folder, UStringView name, UStringView text);
// The same in the installation folder.
bool AppendLog(UStringView name, UStringView text);

}  // namespace bv::shell
