// The writable installation folder. The program's own files come from a distribution folder
// (read-only once installed); user data, databases, caches, logs and configuration live in the
// installation folder, which a first start fills from the distribution.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bv::library {

// --home when given, else $BRIVET_HOME, else $XDG_DATA_HOME/brivet (~/.local/share/brivet).
std::filesystem::path ChooseHome(const std::optional<std::string>& homeOption);

// The record of what was installed from the distribution: one "md5 relative-path" line per file.
inline constexpr const char* kInstalledList = ".installed";

// Fills a missing or empty home with a copy of the distribution folder; the copy is made beside
// it and renamed into place, so an interrupted first start leaves no half installation. A home
// with content is brought up to date without touching what belongs to the user:
// - a file of the distribution that the home lacks is copied;
// - files below a data/ folder, databases (.db) and logs (.log) are never replaced;
// - any other file is replaced when the distribution's copy changed and the home's copy is still
//   the one installed (its digest matches the record); a copy the user changed is kept. A file
//   with no record (a home older than the record) is replaced unless it is a .cfg or .ini file.
// False when the first copy failed or a file could not be updated.
bool FillHome(const std::filesystem::path& home, const std::filesystem::path& dist);

}  // namespace bv::library
