// Resumable downloads in ranged chunks, each on a fresh connection, with a progress record that
// a later call (or a restarted process) resumes from.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "http/download_record.h"
#include "http/http_thread.h"
#include "http/page_cache.h"
#include "text/url_resolve.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kChunkSize = 256000;

std::int64_t FileSize(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

void ResizeFile(const fs::path& file, std::int64_t size) {
  std::error_code ec;
  fs::resize_file(file, static_cast<std::uintmax_t>(size), ec);
}

}  // namespace

std::int64_t THttpThread::DownloadFile(UStringView url, UStringView saveFile, bool resume) {
  const fs::path target = PathOfText(ExpandPath(saveFile));
  const fs::path cfg = WithSuffix(target, ".cfg");
  const fs::path tmp = WithSuffix(target, ".tmp");
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The client stays the thread's: a byte range left on it would cut the next page request.
  struct RangeReset {
    THttpThread& thread;
    ~RangeReset() { thread.Http().Request.RangeFirst = thread.Http().Request.RangeLast = -1; }
  } rangeReset{*this};

  std::int64_t start = 0;
  std::int64_t savedTotal = 0;
  const DownloadRecord record = ReadDownloadRecord(cfg);
  if (record.present) {
    savedTotal = record.total;
    if (resume && record.hasFirstLine) start = std::max<std::int64_t>(record.received, 0);
    if (FileSize(tmp) < 0) std::ofstream(tmp, std::ios::binary);
  } else {
    std::ofstream(tmp, std::ios::binary | std::ios::trunc);
  }
  // Never more than the bytes really there: a lost or shortened .tmp must not turn into zeros.
  start = std::min(start, std::max<std::int64_t>(FileSize(tmp), 0));
  ResizeFile(tmp, start);

  NewHttp();
  UString address(url);
  std::int64_t total = 0;
  Http().Head(address);
  if (Http().Response.ResponseCode == 200) {
    total = Http().Response.ContentLength;
    if (total != savedTotal) {
      start = 0;
      ResizeFile(tmp, 0);
    }
    if (total >= 0 && FileSize(target) == total) {
      fs::remove(cfg, ec);
      fs::remove(tmp, ec);
      return total;
    }
    if (!Http().URL.empty()) address = Http().URL;
  }

  const auto finish = [&]() -> std::int64_t {
    fs::remove(target, ec);
    fs::remove(cfg, ec);
    fs::rename(tmp, target, ec);
    return FileSize(target);
  };

  int failures = 0;
  while ((total == 0 || start <= total) && !Terminated()) {
    if (total > 0 && start >= total) return finish();  // all bytes there, only the rename missing
    NewHttp();
    THttpGet& http = Http();
    if (total > start + kChunkSize) {
      http.Request.RangeFirst = start;
      http.Request.RangeLast = start + kChunkSize - 1;
    } else if (total > 0) {
      http.Request.RangeFirst = start;
      http.Request.RangeLast = total - 1;
    }

    // Bytes go straight to the file, only when the answer is the part asked for (206 from
    // `start`) or the whole file (200, written from the beginning).
    std::ofstream out;
    bool accepted = false;
    bool sizeChanged = false;
    const THttpGet::BodySink sink = [&](std::string_view bytes) {
      if (!out.is_open()) {
        const THttpResponse& r = http.Response;
        if (r.ResponseCode == 206) {
          accepted = r.RangeStart == start &&
                     (r.InstanceLength < 0 || total <= 0 || r.InstanceLength == total);
          sizeChanged = r.RangeStart == start && !accepted;
        } else if (r.ResponseCode == 200) {
          sizeChanged = total > 0 && r.ContentLength >= 0 && r.ContentLength != total;
          accepted = !sizeChanged;
          if (accepted && start > 0) {
            start = 0;  // the server ignored the range and sends everything
            ResizeFile(tmp, 0);
          }
        }
        if (!accepted) return false;
        out.open(tmp, std::ios::binary | std::ios::app);
        if (!out) return false;
      }
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return static_cast<bool>(out);
    };
    const THttpOutcome outcome = http.Get(address, sink);
    if (out.is_open()) out.close();
    if (Terminated()) break;

    const int code = http.Response.ResponseCode;
    if ((code == 200 || code == 206) && accepted) {
      start = std::max<std::int64_t>(FileSize(tmp), 0);
      const bool complete = outcome == THttpOutcome::kOk;
      // Without a known total only a transfer that ended cleanly is the whole file.
      if ((total <= 0 && complete) || (total > 0 && start >= total)) return finish();
      if (total > 0) WriteDownloadRecord(cfg, start, total);
      if (complete) failures = 0;
    } else if (sizeChanged) {
      break;  // the file changed on the server: the record stays for a later fresh start
    }
    if (total <= 0) break;
    if (!(code == 200 || code == 206) || outcome != THttpOutcome::kOk) {
      // Retry the chunk, a little later each time, until it works or the thread is stopped.
      const int waitMs = std::min(2000, 50 << std::min(failures++, 6));
      for (int waited = 0; waited < waitMs && !Terminated(); waited += 25)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  return std::max<std::int64_t>(FileSize(tmp), 0);
}

}  // namespace bv
