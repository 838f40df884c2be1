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

// Fills a missing or empty home with a copy of the distribution folder; the copy is made beside
// it and renamed into place, so an interrupted first start leaves no half installation. A home
// with content is left as it is. False when the copy failed.
bool FillHome(const std::filesystem::path& home, const std::filesystem::path& dist);

}  // namespace bv::library
