/*
 * Finds a unit file under its own path or in each include directory in order, and reads it as
 * text. ResolveInIncludePaths falls back to the bare name, so the existence check in ReadUnitFile
 * decides whether anything is read.
 */
#include "script/unit_files.h"

#include <filesystem>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "text/charset.h"
#include "text/codepage.h"

namespace bv {

namespace {

bool FileExists(const UString& path) {
  std::error_code ec;
  // Only regular files count. A filesystem error is kept in ec and reads as absent.
  return !path.empty() && std::filesystem::is_regular_file(TextToUtf8(path), ec);
}

UString WithSlash(UString folder) {
  // Both separators are accepted, so "units\" and "units/" get no second slash.
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

}  // namespace

UString ResolveInIncludePaths(const UString& name, const std::vector<UString>& dirs) {
  if (FileExists(name)) return name;
  for (const auto& dir : dirs) {
    UString candidate = WithSlash(dir) + name;
    if (FileExists(candidate)) return candidate;
  }
  return name;
}

std::optional<UString> ReadUnitFile(const UString& name, const std::vector<UString>& dirs) {
  const UString path = ResolveInIncludePaths(name, dirs);
  if (!FileExists(path)) return std::nullopt;
  std::string bytes;
  if (!ReadWholeFile(std::filesystem::path(TextToUtf8(path)), bytes)) return std::nullopt;
  return TrimText(BytesToText(bytes, kNoCodePage));
}

}  // namespace bv
