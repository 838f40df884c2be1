#include "http/page_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "base/file_io.h"
#include "http/fast_utf8.h"
#include "text/charset.h"
#include "text/gzip.h"
#include "text/md5.h"
#include "text/text_case.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

// The text as a decimal number (with sign), or `fallback` when it is not one.
std::int64_t LeadingNumber(std::string_view text, std::int64_t fallback) {
  std::int64_t value = 0;
  return ReadInteger(text, value) ? value : fallback;
}

bool MaskMatches(const std::string& mask, const char* name) {
  if (mask == "*.*" || mask == "*") return true;
  return fnmatch(mask.c_str(), name, FNM_CASEFOLD) == 0;
}

// An open directory, read entry by entry: cheaper than a directory iterator, which builds a
// path for every entry, on the path of every cache hit.
class DirectoryReader {
 public:
  explicit DirectoryReader(const fs::path& dir) : dir_(opendir(dir.c_str())) {}
  ~DirectoryReader() {
    if (dir_) closedir(dir_);
  }
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // The next entry other than "." and "..", or nullptr at the end.
  const dirent* Next() {
    while (dir_) {
      const dirent* entry = readdir(dir_);
      if (!entry) return nullptr;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") return entry;
    }
    return nullptr;
  }
  int Fd() const { return dir_ ? dirfd(dir_) : -1; }

 private:
  DIR* dir_;
};

bool IsRegularFile(const DirectoryReader& dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return fstatat(dir.Fd(), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool ReadWhole(const fs::path& file, std::string& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (ok && got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

// UTF-8 (as written), or leniently for a file damaged on disk.
UString Utf8Part(std::string_view bytes) {
  UString text;
  return DecodeUtf8Strict(bytes, text) ? text : Utf8ToText(bytes);
}

// The parts of a cache file's text. The line ends are single bytes in UTF-8, so the parts are cut
// before decoding.
bool ParseCacheText(std::string_view text, CacheEntry& entry) {
  const size_t urlEnd = text.find("\r\n");
  if (urlEnd == std::string_view::npos) return false;
  const size_t headersEnd = text.find("\r\n\r\n", urlEnd + 2);
  if (headersEnd == std::string_view::npos) return false;
  const size_t statusEnd = text.find("\r\n", headersEnd + 4);
  if (statusEnd == std::string_view::npos) return false;
  size_t rawEnd;  // where the blank line after the response headers begins
  if (text.compare(statusEnd + 2, 2, "\r\n") == 0) {
    rawEnd = statusEnd + 2;
  } else {
    const size_t blank = text.find("\r\n\r\n", statusEnd + 2);
    if (blank == std::string_view::npos) return false;
    rawEnd = blank + 2;
  }
  entry.url = Utf8Part(text.substr(0, urlEnd));
  entry.customHeaders = Utf8Part(text.substr(urlEnd + 2, headersEnd - urlEnd - 2));
  entry.statusLine = Utf8Part(text.substr(headersEnd + 4, statusEnd - headersEnd - 4));
  entry.rawHeaders = Utf8Part(text.substr(statusEnd + 2, rawEnd - statusEnd - 2));
  // Straight into the body's own buffer, which a caller may hand in to be reused.
  const std::string_view body = text.substr(rawEnd + 2);
  if (!DecodeUtf8Strict(body, entry.body)) entry.body = Utf8ToText(body);
  return true;
}

}  // namespace

std::int64_t LocalUnixSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

fs::path PathOfText(UStringView text) {
  return fs::path(TextToUtf8(BackslashesToSlashes(text)));
}

bool ParseCacheName(UStringView saveFile, CacheName& name) {
  name = CacheName();
  UStringView n = saveFile.substr(saveFile.starts_with(u":") ? 1 : 0);
  const size_t colon = n.find(u':');
  if (colon != UStringView::npos) {
    name.extension = n.substr(colon + 1);
    n = n.substr(0, colon);
  }
  name.subdirectory = n;
  const auto separated = [](UStringView part) {
    return part.find_first_of(u"/\\", 0) != UStringView::npos ||
           part.find(u'\0') != UStringView::npos;
  };
  return !n.empty() && n != u"." && n != u".." && !separated(n) && !name.extension.empty() &&
         !separated(name.extension);
}

bool IsCacheFileName(std::string_view name) {
  const auto digits = [&name](size_t from) {
    size_t end = from;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9')
      ++end;
    return end;
  };
  size_t at = digits(0);
  if (at == 0 || at >= name.size() || name[at] != '_') return false;
  size_t lifetimeStart = at + 1;
  if (lifetimeStart < name.size() && name[lifetimeStart] == '-') ++lifetimeStart;
  at = digits(lifetimeStart);
  if (at == lifetimeStart || at >= name.size() || name[at] != '_') return false;
  constexpr size_t kKeyLength = 16;
  const size_t keyStart = at + 1;
  if (name.size() < keyStart + kKeyLength + 2 || name[keyStart + kKeyLength] != '.') return false;
  for (size_t i = keyStart; i < keyStart + kKeyLength; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

UString CacheKey(UStringView url, UStringView charSet, UStringView postPra) {
  return md5(UString(url) + UString(charSet) + UString(postPra), 16);
}

UString CacheFileName(std::int64_t seconds, int lifetime, UStringView key, UStringView ext) {
  return AsciiToText(std::to_string(seconds) + "_" + std::to_string(lifetime) + "_") +
         UString(key) + u"." + UString(ext);
}

fs::path FindCacheFile(const fs::path& dir, UStringView key, UStringView ext) {
  const std::string suffix = "_" + TextToUtf8(key) + "." + TextToUtf8(ext);
  DirectoryReader reader(dir);
  while (const dirent* entry = reader.Next()) {
    const std::string_view name = entry->d_name;
    if (name.size() > suffix.size() && name.ends_with(suffix)) return dir / name;
  }
  return {};
}

bool WriteCacheFile(const fs::path& file, const CacheEntry& entry) {
  UString text = entry.url + u"\r\n" + entry.customHeaders + u"\r\n\r\n" + entry.statusLine +
                 u"\r\n" + entry.rawHeaders + u"\r\n" + entry.body;
  try {
    return ReplaceFile(file, gzencode(TextToUtf8(text)));
  } catch (const std::exception&) {
    return false;  // compressing failed: the old entry stays
  }
}

bool ReadCacheFile(const fs::path& file, CacheEntry& entry) {
  // The file's bytes and the decompressed ones in buffers kept by the thread: on every cache hit
  // fresh ones would cost more than the decompression (the allocator returns them to the system
  // and takes them back).
  struct Buffers {
    std::string raw;
    std::string plain;
  };
  thread_local Buffers buffers;
  std::string& raw = buffers.raw;
  std::string& plain = buffers.plain;
  const auto release = [&] {
    constexpr std::size_t kKept = 4u << 20;  // a huge page's buffers are not kept
    if (raw.capacity() > kKept) std::string().swap(raw);
    if (plain.capacity() > kKept) std::string().swap(plain);
  };
  if (!ReadWhole(file, raw)) return false;
  std::string_view text = raw;
  if (LooksLikeGzip(raw)) {
    if (Gunzip(raw, plain) != GunzipStatus::kOk) {
      release();
      return false;
    }
    text = plain;
  }
  const bool parsed = ParseCacheText(text, entry);
  release();
  return parsed;
}

void DeleteExpired(UStringView dir, int lifetime, UStringView mask) {
  const fs::path folder = PathOfText(dir);
  DirectoryReader reader(folder);  // nothing to read when the folder does not exist
  const std::string pattern = TextToUtf8(mask);
  const std::int64_t now = LocalUnixSeconds();
  while (const dirent* entry = reader.Next()) {
    const std::string_view name = entry->d_name;
    if (!IsCacheFileName(name) || !MaskMatches(pattern, entry->d_name) ||
        !IsRegularFile(reader, *entry))
      continue;
    std::int64_t written = 0;
    std::int64_t ownLifetime = lifetime;
    if (lifetime > 0) {
      // <seconds>_<lifetime>_<key>.<ext>: the form IsCacheFileName checked.
      const size_t first = name.find('_');
      const size_t second = name.find('_', first + 1);
      written = LeadingNumber(name.substr(0, first), 0);
      ownLifetime = LeadingNumber(name.substr(first + 1, second - first - 1), ownLifetime);
    }
    if (ownLifetime <= 0 || written == 0 || written < now - ownLifetime)
      unlinkat(reader.Fd(), entry->d_name, 0);
  }
}

}  // namespace bv
