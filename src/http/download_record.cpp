#include "http/download_record.h"

#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

namespace bv {

namespace fs = std::filesystem;

namespace {

std::int64_t NumberOr0(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  return (ec != std::errc() || end != line.data() + line.size()) ? 0 : value;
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
  const fs::path part = WithSuffix(cfg, ".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << received << "\r\n" << total;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(part, cfg, ec);
  return !ec;
}

}  // namespace bv
