// An open file of a script (fopen ... fseek): a byte stream with one position, read and written
// through a buffer that is flushed whenever the direction changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace bv {

class ScriptFile {
 public:
  // mode: "r", "r+", "w", "w+", "a", "a+" (ASCII case ignored). Nothing for any other mode or
  // when the file cannot be opened. A missing file's folder is created first.
  static std::optional<ScriptFile> Open(const std::filesystem::path& path, std::string mode);

  ScriptFile(ScriptFile&& other) noexcept;
  ScriptFile& operator=(ScriptFile&& other) noexcept;
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile();

  // Position and size in bytes; -1 on error.
  int64_t Position();
  int64_t Size();
  bool Seek(int64_t position);
  // The next byte, or -1 at the end or on error.
  int ReadByte();
  // Up to `count` bytes (fewer at the end).
  std::string Read(size_t count);
  // The number of bytes written.
  size_t Write(const std::string& bytes);
  bool CanRead() const { return canRead_; }
  bool CanWrite() const { return canWrite_; }

 private:
  enum class LastOp { kNone, kRead, kWrite };
  ScriptFile(std::FILE* file, bool canRead, bool canWrite)
      : file_(file), canRead_(canRead), canWrite_(canWrite) {}
  void Turn(LastOp next);

  std::FILE* file_ = nullptr;
  bool canRead_ = false;
  bool canWrite_ = false;
  LastOp last_ = LastOp::kNone;
};

}  // namespace bv
