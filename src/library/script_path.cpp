/*
 * Turns script-style paths into file system paths, matching missing components against folder
 * listings while ignoring case. Also copies and moves files and looks up wildcard masks, using
 * POSIX calls. ResolveScriptPath is the base for the rest: ResolveUnderAppPath prefixes the
 * installation folder first, and FindFirstEntry resolves the path before matching a mask.
 * MoveEntry falls back to CopyFileReplacing when a rename crosses file systems.
 */
#include "library/script_path.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "library/file_mask.h"
#include "text/app_path.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

bool EntryExists(const fs::path& p) {
  struct stat st;
  // lstat is used, so a dangling symbolic link still counts as existing.
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case; the smallest such name when
// several differ only by case, so the choice does not depend on the listing order.
std::string FindIgnoringCase(const fs::path& folder, const std::string& name) {
  const UString wanted = Utf8ToText(name);
  std::string best;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (SameText(Utf8ToText(candidate), wanted) && (best.empty() || candidate < best)) {
      best = std::move(candidate);
    }
  }
  return best;
}

}  // namespace

fs::path ResolveScriptPath(UStringView scriptPath) {
  const fs::path named(TextToUtf8(BackslashesToSlashes(scriptPath)));
  if (named.empty() || EntryExists(named)) return named;
  fs::path resolved = named.root_path();
  bool matching = true;
  for (const fs::path& part : named.relative_path()) {
    const std::string name = part.string();
    // Once a component has no match, every later one is appended as written. For example,
    // Data/Foo.TXT, with a folder data holding foo.txt, resolves to data/foo.txt.
    if (matching && !name.empty() && name != "." && name != ".." && !EntryExists(resolved / part)) {
      std::string found = FindIgnoringCase(resolved, name);
      if (found.empty()) {
        matching = false;
      } else {
        resolved /= found;
        continue;
      }
    }
    resolved /= part;
  }
  return resolved;
}

fs::path ResolveUnderAppPath(UStringView scriptPath) {
  UString p = BackslashesToSlashes(scriptPath);
  // Only a leading "/" counts as absolute here, after backslashes have become slashes.
  if (p.empty() || p[0] != u'/') p = AppPath() + p;
  return ResolveScriptPath(p);
}

bool CopyFileReplacing(const fs::path& source, const fs::path& target) {
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    // errno is set so that ErrnoText can explain why a folder or device was refused.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const auto copy = [&in](int out) {
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(in.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 bytes is the end of the file and means success; a negative count is a failure.
      if (n <= 0) return n == 0;
      if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)))) return false;
    }
  };
  // Only the permission, setuid, setgid and sticky bits are passed on.
  return ReplaceFileWith(target, copy, st.st_mode & 07777);
}

bool MoveEntry(const fs::path& from, const fs::path& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return false;
  // RENAME_NOREPLACE makes the existence check and the rename one step, so an entry that appears
  // at the target is never overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace flag: check, then rename.
    struct stat existing;
    if (::lstat(to.c_str(), &existing) == 0) {
      errno = EEXIST;
      return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  // Only a regular file crossing file systems (EXDEV) goes on to be copied. Other errors, and
  // folders, fail here with errno as the rename left it.
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return false;
  struct stat existing;
  if (::lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return false;
  }
  if (!CopyFileReplacing(from, to)) return false;
  // The source is removed only after the copy has succeeded.
  return ::unlink(from.c_str()) == 0;
}

std::optional<fs::path> FindFirstEntry(UStringView scriptPath) {
  const fs::path path = ResolveScriptPath(scriptPath);
  if (path.empty()) return std::nullopt;
  if (EntryExists(path)) return path;
  const UString mask = Utf8ToText(path.filename().string());
  if (!HasWildcards(mask)) return std::nullopt;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::optional<std::string> first;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Keeping the smallest matching name makes the result independent of listing order.
    if (MatchesFileMask(Utf8ToText(name), mask) && (!first || name < *first)) first = name;
  }
  if (!first) return std::nullopt;
  return folder / *first;
}

UString ErrnoText(int error) {
  char buffer[256];
  // This strerror_r form returns a char* that may point to a fixed text rather than to the buffer,
  // so that pointer is used instead of the buffer.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return Utf8ToText(text);
}

}  // namespace bv::library
