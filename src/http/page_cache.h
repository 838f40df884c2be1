// The on-disk page cache: one gzip file per response, named
// <seconds>_<lifetime>_<key>.<ext>, holding the address, the request's custom headers, the
// status line, the response headers and the decoded body.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/ustring.h"

namespace bv {

// Local wall-clock time as seconds since 1970-01-01 00:00 (no time-zone correction), the clock
// of cache file names.
std::int64_t LocalUnixSeconds();

// A cache name ":name" or ":name:ext" split into the subdirectory name and the extension.
struct CacheName {
  UString subdirectory;
  UString extension = u"dat";
};
// False for a name that is no subdirectory of its own ("", ".", "..", or "/" or "\" in it) or an
// empty extension or one with "/" or "\": such a request neither caches nor saves.
bool ParseCacheName(UStringView saveFile, CacheName& name);

// True for a file name of the form the cache writes: <seconds>_<lifetime>_<16 hex digits>.<ext>.
bool IsCacheFileName(std::string_view name);

// The first 16 hex digits of the MD5 of url + charset + form.
UString CacheKey(UStringView url, UStringView charSet, UStringView postPra);

UString CacheFileName(std::int64_t seconds, int lifetime, UStringView key, UStringView ext);

// The first file of the directory named "*_<key>.<ext>", or empty.
std::filesystem::path FindCacheFile(const std::filesystem::path& dir, UStringView key,
                                    UStringView ext);

struct CacheEntry {
  UString url;
  UString customHeaders;  // trimmed
  UString statusLine;
  UString rawHeaders;  // each header followed by CR LF
  UString body;
};

// Written whole under a temporary name and renamed, so readers never see half a file.
bool WriteCacheFile(const std::filesystem::path& file, const CacheEntry& entry);
// False when the file is missing or not in the cache format. The body is decoded into
// `entry.body`'s own buffer, so a caller can hand in one to reuse.
bool ReadCacheFile(const std::filesystem::path& file, CacheEntry& entry);

// Deletes the expired cache files of `dir` matching `mask` ("*.*" is every file): with a
// lifetime > 0 each file's own write time and lifetime from its name decide; a lifetime <= 0
// deletes them all. Files whose names are not of the cache's form are never touched: the folder
// may be one a script named, holding other data.
void DeleteExpired(UStringView dir, int lifetime, UStringView mask);

// A path text from scripts ("\" allowed) as a file-system path.
std::filesystem::path PathOfText(UStringView text);

}  // namespace bv
