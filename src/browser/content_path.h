// Where bv: addresses and template names lead: theme placeholders in paths, and the rule that
// only files inside the installation folder are ever served.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "base/ustring.h"

namespace bv {

// What pages may name of the current theme.
struct ThemeValues {
  UString name;                                       // for "__SKINNAME__"
  std::vector<std::pair<UString, UString>> settings;  // skin.ini: "__KEY__" -> value
  UString backgroundPath;                             // what "__BACKGROUND__" serves
};

// The folders content is served from; both end with "/".
struct ContentFolders {
  UString installFolder;
  UString systemFolder;
};

// "__SKINNAME__" and "__KEY__" for every skin.ini key replaced, ignoring case.
UString ApplyPathPlaceholders(UStringView path, const ThemeValues& theme);

// The regular file a path names, relative to the installation folder unless it starts with "/"
// ("\" counts as "/"), a missing name matched ignoring case. Nothing when there is no such file
// or when it lies outside the installation folder, after ".." and symbolic links.
std::optional<std::filesystem::path> InstallationFile(UStringView path, UStringView installFolder);

// "%XX" escapes of an address's path decoded as UTF-8; the path as it is when they do not form
// UTF-8.
UString DecodePathEscapes(UStringView path);

}  // namespace bv
