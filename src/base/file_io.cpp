/*
 * POSIX file helpers: WriteAll writes until every byte is out and the writing functions build on
 * it; ReadWholeFile reads a file whole whatever size it claims. ReplaceFileWith writes through a
 * callback into a hidden temporary file beside the target and renames it over the target, so
 * readers see the old or the new content whole; WriteWholeFile and AppendToFile write the target
 * in place.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

namespace bv {

namespace fs = std::filesystem;

namespace {

// Read from /proc: asking umask() itself would change it for a moment under other threads.
mode_t ProcessUmask() {
  // Read once, on the first call; without a "Umask:" line it falls back to 022. The value is
  // parsed as octal.
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Umask:", 0) == 0)
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write removes only what was written, and the rest is tried again.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReadWholeFile(const fs::path& file, std::string& bytes) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // One allocation of the size the file says it has; files that say 0 (/proc) or grow while
  // read still come whole, in steps that double.
  bytes.clear();
  // A file claiming 0 bytes starts empty and goes straight to probing.
  bytes.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  size_t filled = 0;
  for (;;) {
    // With the buffer full, a small read tells the end from more data; if more comes, it is
    // appended and the buffer doubles. A /proc file of 1200 bytes: filled = 1200, the size becomes
    // max(2400, 4096) = 4096.
    if (filled == bytes.size()) {
      char probe[4096];
      const ssize_t n = ::read(fd.get(), probe, sizeof probe);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      bytes.append(probe, static_cast<size_t>(n));
      filled = bytes.size();
      bytes.resize(std::max(bytes.size() * 2, sizeof probe));
      continue;
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      bytes.resize(filled);  // shorter than it said
      return true;
    }
    filled += static_cast<size_t>(n);
  }
}

bool ReplaceFileWith(const fs::path& target, const std::function<bool(int fd)>& write,
                     std::optional<mode_t> mode) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file sits in the target's folder, so the rename stays on one file system.
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor fd(::mkstemp(name.data()));
  if (fd.get() < 0) return false;
  if (!mode) {
    struct stat st;
    // The target's permission bits are kept; a new target gets 0666 minus the umask, e.g. 0644
    // under 022.
    mode = ::stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~ProcessUmask();
  }
  bool ok = ::fchmod(fd.get(), *mode) == 0 && write(fd.get());
  // A failing close also fails the replacement.
  ok = fd.Close() && ok;
  if (ok && ::rename(name.data(), target.c_str()) == 0) return true;
  // errno is saved because unlink may overwrite it.
  int error = errno;
  ::unlink(name.data());
  errno = error;
  return false;
}

bool ReplaceFile(const fs::path& target, std::string_view bytes) {
  return ReplaceFileWith(target, [bytes](int fd) { return WriteAll(fd, bytes); });
}

bool WriteWholeFile(const fs::path& target, std::string_view bytes) {
  // Truncates in place, so during the write a reader can see a partial file.
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  bool ok = WriteAll(fd.get(), bytes);
  return fd.Close() && ok;
}

bool AppendToFile(const fs::path& target, std::string_view bytes) {
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  bool ok = WriteAll(fd.get(), bytes);
  return fd.Close() && ok;
}

}  // namespace bv
