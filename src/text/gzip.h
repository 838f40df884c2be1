// gzip frames (RFC 1952) over zlib's deflate, with a ceiling on what decompression may produce.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

// Raised by gzdecode and gzbase64decode when the bytes are not a sound gzip frame or would
// decompress beyond the ceiling.
class EDecompressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most bytes one decompression may produce, so that a small hostile frame cannot exhaust
// memory. 256 MiB unless changed.
std::size_t GzipOutputLimit();
void SetGzipOutputLimit(std::size_t bytes);

enum class GunzipStatus { kOk, kNotGzip, kCorrupt, kTooLarge };

// Decompresses every member of a gzip stream into `out`, checking each trailer's CRC-32 and size.
// Bytes after the last member that do not begin another member are ignored, as gzip does.
GunzipStatus Gunzip(std::string_view bytes, std::string& out);

// True when the bytes begin with a gzip header this reader accepts (1F 8B 08, flags below 32).
bool LooksLikeGzip(std::string_view bytes);

// A gzip frame with a zeroed header (no name, time 0, OS 0) and default compression.
std::string gzencode(std::string_view bytes);
// Throws EDecompressionError on a bad frame.
std::string gzdecode(std::string_view bytes);
std::string gzbase64encode(std::string_view bytes);
std::string gzbase64decode(std::string_view text);

// Writes the text's UTF-8 bytes gzip-compressed to the file (created or replaced). When
// compressing fails the raw UTF-8 bytes are written and the result is false; false too when
// writing fails.
bool gzsavefile(const std::filesystem::path& path, UStringView text);
// The file decompressed (or taken as it is when it is not gzip) and decoded as UTF-8; empty
// when the file is missing, unreadable or decompresses beyond the ceiling.
UString gzreadfile(const std::filesystem::path& path);
// Base64-decodes, decompresses and writes to the file; false on any error.
bool gzbase64decodeToFile(std::string_view text, const std::filesystem::path& path);

}  // namespace bv
