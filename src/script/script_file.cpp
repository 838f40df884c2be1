/*
 * Opens a regular file through a table that maps mode strings to open(2) flags, then wraps the
 * descriptor in a stdio stream for byte reads, writes and seeks. Each read or write goes through
 * Turn, which records the direction and repositions the stream when the direction changes, since
 * stdio requires that on one stream. Moves hand the FILE pointer over, and the destructor closes
 * it.
 */
#include "script/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace bv {

namespace fs = std::filesystem;

namespace {

struct ModeFlags {
  const char* name;
  int flags;
  bool canRead;
  bool canWrite;
  bool atEnd;
};

// The "a" modes open without O_APPEND and are placed at the end only once, after opening, so a
// later Seek lets writes land anywhere in the file.
constexpr ModeFlags kModes[] = {
    {"r", O_RDONLY, true, false, false},
    {"r+", O_RDWR, true, true, false},
    {"w", O_WRONLY | O_CREAT | O_TRUNC, false, true, false},
    {"w+", O_RDWR | O_CREAT | O_TRUNC, true, true, false},
    {"a", O_WRONLY | O_CREAT, false, true, true},
    {"a+", O_RDWR | O_CREAT, true, true, true},
};

}  // namespace

std::optional<ScriptFile> ScriptFile::Open(const fs::path& path, std::string mode) {
  // Only ASCII letters are lowered, so "W+" matches "w+".
  for (char& c : mode)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const ModeFlags* m = nullptr;
  for (const ModeFlags& candidate : kModes)
    if (mode == candidate.name) m = &candidate;
  if (!m || path.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(path, ec) && path.has_parent_path())
    fs::create_directories(path.parent_path(), ec);
  // The mode 0644 applies only when O_CREAT creates the file; O_CLOEXEC keeps the descriptor out
  // of child processes.
  const int fd = ::open(path.c_str(), m->flags | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // folders, devices and pipes are no files
    ::close(fd);
    return std::nullopt;
  }
  // The fdopen mode must agree with the descriptor's access. Giving "w" to fdopen does not
  // truncate the file again.
  const char* fdMode = m->canRead && m->canWrite ? "r+" : m->canRead ? "r" : "w";
  std::FILE* file = ::fdopen(fd, fdMode);
  if (!file) {
    ::close(fd);
    return std::nullopt;
  }
  ScriptFile opened(file, m->canRead, m->canWrite);
  if (m->atEnd) std::fseek(file, 0, SEEK_END);
  return opened;
}

ScriptFile::ScriptFile(ScriptFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      canRead_(other.canRead_),
      canWrite_(other.canWrite_),
      last_(other.last_) {}

ScriptFile& ScriptFile::operator=(ScriptFile&& other) noexcept {
  if (this != &other) {
    if (file_) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
    canRead_ = other.canRead_;
    canWrite_ = other.canWrite_;
    last_ = other.last_;
  }
  return *this;
}

ScriptFile::~ScriptFile() {
  if (file_) std::fclose(file_);
}

// A stream must be positioned between a read and a write in either order.
void ScriptFile::Turn(LastOp next) {
  // An fseek of 0 from the current position moves nothing but lets the stream switch direction.
  // After Seek, last_ is kNone, so no extra seek is made.
  if (last_ != LastOp::kNone && last_ != next) std::fseek(file_, 0, SEEK_CUR);
  last_ = next;
}

int64_t ScriptFile::Position() {
  return file_ ? static_cast<int64_t>(::ftello(file_)) : -1;
}

int64_t ScriptFile::Size() {
  if (!file_) return -1;
  // Buffered writes are flushed first so that fstat counts them.
  if (last_ == LastOp::kWrite) std::fflush(file_);
  struct stat st {};
  if (::fstat(::fileno(file_), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ScriptFile::Seek(int64_t position) {
  if (!file_ || position < 0) return false;
  // The fseeko itself already allows either direction next.
  last_ = LastOp::kNone;
  return ::fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

int ScriptFile::ReadByte() {
  if (!file_ || !canRead_) return -1;
  Turn(LastOp::kRead);
  const int c = std::fgetc(file_);
  return c == EOF ? -1 : c;
}

std::string ScriptFile::Read(size_t count) {
  if (!file_ || !canRead_ || count == 0) return std::string();
  Turn(LastOp::kRead);
  std::string bytes(count, '\0');
  bytes.resize(std::fread(bytes.data(), 1, count, file_));
  return bytes;
}

size_t ScriptFile::Write(const std::string& bytes) {
  if (!file_ || !canWrite_ || bytes.empty()) return 0;
  Turn(LastOp::kWrite);
  return std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

}  // namespace bv
