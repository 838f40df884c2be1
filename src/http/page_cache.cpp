#include "http/page_cache.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "http/fast_utf8.h"
#include "text/charset.h"
#include "text/gzip.h"
#include "text/md5.h"
#include "text/text_case.h"
#include "text/url_common.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

// The leading decimal number of a text (with sign), or `fallback` when it has none.
std::int64_t LeadingNumber(std::string_view text, std::int64_t fallback) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return (ec != std::errc() || end != text.data() + text.size()) ? fallback : value;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// The file decompressed (or as it is when it is not gzip) and decoded as UTF-8.
UString ReadCacheText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return UString();
  std::string raw(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  if (!in.read(raw.data(), static_cast<std::streamsize>(raw.size()))) return UString();
  if (LooksLikeGzip(raw)) {
    std::string plain;
    if (Gunzip(raw, plain) != GunzipStatus::kOk) return UString();
    raw.swap(plain);
  }
  UString text;
  return DecodeUtf8Strict(raw, text) ? text : Utf8ToText(raw);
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
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix)) return it->path();
  }
  return {};
}

bool WriteCacheFile(const fs::path& file, const CacheEntry& entry) {
  UString text = entry.url + u"\r\n" + entry.customHeaders + u"\r\n\r\n" + entry.statusLine +
                 u"\r\n" + entry.rawHeaders + u"\r\n" + entry.body;
  static std::atomic<unsigned> counter{0};
  fs::path temp = file;
  temp += "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".part";
  if (!gzsavefile(temp, text)) {
    std::error_code ec;
    fs::remove(temp, ec);
    return false;
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

bool ReadCacheFile(const fs::path& file, CacheEntry& entry) {
  UString text = ReadCacheText(file);
  const size_t urlEnd = text.find(u"\r\n");
  if (urlEnd == UString::npos) return false;
  const size_t headersEnd = text.find(u"\r\n\r\n", urlEnd + 2);
  if (headersEnd == UString::npos) return false;
  const size_t statusEnd = text.find(u"\r\n", headersEnd + 4);
  if (statusEnd == UString::npos) return false;
  size_t rawEnd;  // where the blank line after the response headers begins
  if (text.compare(statusEnd + 2, 2, u"\r\n") == 0) {
    rawEnd = statusEnd + 2;
  } else {
    const size_t blank = text.find(u"\r\n\r\n", statusEnd + 2);
    if (blank == UString::npos) return false;
    rawEnd = blank + 2;
  }
  entry.url = text.substr(0, urlEnd);
  entry.customHeaders = text.substr(urlEnd + 2, headersEnd - urlEnd - 2);
  entry.statusLine = text.substr(headersEnd + 4, statusEnd - headersEnd - 4);
  entry.rawHeaders = text.substr(statusEnd + 2, rawEnd - statusEnd - 2);
  text.erase(0, rawEnd + 2);
  entry.body = std::move(text);
  return true;
}

void DeleteExpired(UStringView dir, int lifetime, UStringView mask) {
  const fs::path folder = PathOfText(dir);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  const std::string pattern = TextToUtf8(mask);
  const std::int64_t now = LocalUnixSeconds();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError)) continue;
    const std::string name = it->path().filename().string();
    if (!IsCacheFileName(name) || !MaskMatches(pattern, name)) continue;
    std::int64_t written = 0;
    std::int64_t ownLifetime = lifetime;
    if (lifetime > 0) {
      const std::string stem = it->path().stem().string();
      const size_t first = stem.find('_');
      written = LeadingNumber(std::string_view(stem).substr(0, first), 0);
      if (first != std::string::npos) {
        const size_t second = stem.find('_', first + 1);
        ownLifetime = LeadingNumber(
            std::string_view(stem).substr(
                first + 1, second == std::string::npos ? std::string::npos : second - first - 1),
            ownLifetime);
      }
    }
    if (ownLifetime <= 0 || written == 0 || written < now - ownLifetime) {
      std::error_code removeError;
      fs::remove(it->path(), removeError);
    }
  }
}

}  // namespace bv
