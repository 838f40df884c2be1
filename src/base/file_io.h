// Whole-file reads and writes that never leave a half-written file behind, on POSIX descriptors
// that close themselves. Every part of the program that reads a file whole or replaces one goes
// through here, so the same errors come out the same way (false with errno set).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bv {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error a delayed write may give.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes all bytes, retrying after signals; false (errno set) on failure.
bool WriteAll(int fd, std::string_view bytes);

// The whole file; false (errno set) when it cannot be read, a folder included.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// Replaces (or creates) the file: `write` fills a temporary file beside it through its
// descriptor, which is then renamed over the target, so a failed write leaves the old file
// whole. The file gets `mode` when given, else the target's permissions, else those of a new
// file (0666 less the umask). False (errno set) on failure, from `write` too, and the temporary
// file is gone.
bool ReplaceFileWith(const std::filesystem::path& target, const std::function<bool(int fd)>& write,
                     std::optional<mode_t> mode = std::nullopt);

// The same with the bytes given.
bool ReplaceFile(const std::filesystem::path& target, std::string_view bytes);

// Writes the file in place (created, or truncated first), for files nobody else reads while
// they are written. False (errno set) on failure.
bool WriteWholeFile(const std::filesystem::path& target, std::string_view bytes);

// Appends to the file, creating it when missing. False (errno set) on failure.
bool AppendToFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace bv
