/*
 * Appends timestamped lines to NAME.log files under one mutex, moving a file aside once it is past
 * kLogRotateBytes before the next entry is written.
 */
#include "shell/log_files.h"

#include <ctime>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/utf8.h"
#include "text/app_path.h"

namespace bv::shell {

namespace fs = std::filesystem;

namespace {

std::string TimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Local time to the second; 32 bytes holds "YYYY-MM-DD HH:MM:SS" and its terminator.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void MoveAsideWhenFull(const fs::path& file, const fs::path& folder, const std::string& name) {
  std::error_code error;
  // A missing file sets the error, so nothing is moved.
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size <= kLogRotateBytes) return;
  for (int n = 1;; ++n) {
    const fs::path aside = folder / (name + "_" + std::to_string(n) + ".log");
    // With error_1.log already present, a full error.log becomes error_2.log.
    if (fs::exists(aside, error)) continue;
    // A failed rename is ignored, and the entry then goes to the full file.
    fs::rename(file, aside, error);
    return;
  }
}

}  // namespace

bool AppendLogEntry(const fs::path& folder, UStringView name, UStringView text) {
  static std::mutex lock;  // entries from several callers stay whole lines
  std::lock_guard guard(lock);
  const std::string base = TextToUtf8(name);
  const fs::path file = folder / (base + ".log");
  MoveAsideWhenFull(file, folder, base);
  // Binary mode writes the "\r\n" line ends unchanged.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << '[' << TimeText() << ']' << TextToUtf8(text) << "\r\n";
  // The flush result reports a file that could not be opened or written.
  return static_cast<bool>(out.flush());
}

bool AppendLog(UStringView name, UStringView text) {
  return AppendLogEntry(fs::path(TextToUtf8(AppPath())), name, text);
}

}  // namespace bv::shell
