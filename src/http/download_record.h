// The progress record of a download beside its target F: F.tmp holds the bytes received so far,
// F.cfg the count received and the expected total, in decimal on two CR LF separated lines.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bv {

struct DownloadRecord {
  bool present = false;  // the .cfg file exists
  bool hasFirstLine = false;
  std::int64_t received = 0;  // 0 when not a number
  std::int64_t total = 0;     // 0 when not a number
};

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix);

DownloadRecord ReadDownloadRecord(const std::filesystem::path& cfg);
// Rewrites the record with one write call, so that a process killed at any moment leaves either
// the previous record or the new one. (Renaming a new file over the old would be as safe but makes
// ext4 flush the data on every chunk, which costs milliseconds.)
bool WriteDownloadRecord(const std::filesystem::path& cfg, std::int64_t received,
                         std::int64_t total);

}  // namespace bv
