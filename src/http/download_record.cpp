/*
 * Reads and writes the two-line progress record of a download. Missing or non-numeric values read
 * as 0, and a write overwrites the file in place instead of replacing it.
 */
#include "http/download_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

#include "base/decimal.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

// Strips trailing CR and spaces so that a CR LF line from getline parses: "1024\r" gives 1024, and
// "abc" gives 0.
std::int64_t NumberOr0(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  std::int64_t value = 0;
  return ReadInteger(line, value) ? value : 0;
}

}  // namespace

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

DownloadRecord ReadDownloadRecord(const fs::path& cfg) {
  DownloadRecord record;
  std::ifstream in(cfg, std::ios::binary);
  if (!in) return record;
  record.present = true;
  std::string line;
  if (std::getline(in, line)) {
    record.hasFirstLine = true;
    record.received = NumberOr0(line);
    if (std::getline(in, line)) record.total = NumberOr0(line);
  }
  return record;
}

bool WriteDownloadRecord(const fs::path& cfg, std::int64_t received, std::int64_t total) {
  const std::string text = std::to_string(received) + "\r\n" + std::to_string(total);
  const int fd = ::open(cfg.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat info {};
  // Truncating only when the old record is longer keeps the usual case to the one pwrite; a new
  // text of equal or greater length covers every old byte.
  const bool shorter = ::fstat(fd, &info) == 0 && info.st_size > static_cast<off_t>(text.size());
  // Counts only grow during a download; a shorter record means starting over, where losing the
  // old record costs nothing, so it may be emptied first.
  bool ok = !shorter || ::ftruncate(fd, 0) == 0;
  ok = ok && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace bv
