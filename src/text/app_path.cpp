/*
 * Answers the installation folder: a folder set by SetAppPath wins, otherwise the executable's
 * folder, read once from /proc/self/exe. One mutex guards the set folder, so both calls may come
 * from any thread.
 */
#include "text/app_path.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace bv {

namespace {

std::mutex appPathMutex;
UString appPathOverride;

UString WithTrailingSlash(UString folder) {
  if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
  return folder;
}

UString ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the answer is the root "/".
  if (error) return u"/";
  return WithTrailingSlash(Utf8ToText(exe.parent_path().string()));
}

}  // namespace

UString AppPath() {
  std::lock_guard lock(appPathMutex);
  if (!appPathOverride.empty()) return appPathOverride;
  static const UString executableFolder = ExecutableFolder();
  return executableFolder;
}

void SetAppPath(UStringView folder) {
  std::lock_guard lock(appPathMutex);
  appPathOverride = folder.empty() ? UString() : WithTrailingSlash(UString(folder));
}

}  // namespace bv
