// Unit (include) files as runners read them: found directly or in the include directories, read
// as UTF-8 or else in the system code page, trimmed, without a byte-order mark. The runner and
// the container compiler read units the same way.
#pragma once

#include <optional>
#include <vector>

#include "base/ustring.h"

namespace bv {

// `name` itself when it names a file, else the first include directory holding it, else `name`.
UString ResolveInIncludePaths(const UString& name, const std::vector<UString>& dirs);

// The unit's text; nothing when there is no such file.
std::optional<UString> ReadUnitFile(const UString& name, const std::vector<UString>& dirs);

}  // namespace bv
