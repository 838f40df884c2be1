/*
 * Reads and writes gzip frames around a raw deflate stream. Gunzip walks concatenated members,
 * passing each to InflateMember. InflateMember parses the header with SkipHeader, inflates into a
 * growing output capped by the process-wide limit, and checks the trailer's CRC-32 and length.
 * gzencode writes a fixed header, the deflate data and the trailer. The base64 and file helpers
 * add base64, UTF-8 conversion and whole-file I/O on top of these two.
 */
#include "text/gzip.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "base/file_io.h"
#include "text/base64.h"
#include "text/raw_deflate.h"

namespace bv {

namespace {

// 256 << 20 is 268435456 bytes.
constexpr std::size_t kDefaultOutputLimit = std::size_t{256} << 20;
std::atomic<std::size_t> g_outputLimit{kDefaultOutputLimit};

constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;
constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;

std::uint32_t ReadLe32(const unsigned char* p) {
  // The top byte is widened before the shift, because shifting an int holding 0x80 or more left by
  // 24 would overflow.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void AppendLe32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Offset of the deflate data after a member's header, or 0 when the header is bad or truncated.
std::size_t SkipHeader(std::string_view bytes) {
  // A header is at least 10 bytes long, so 0 can never be a real offset and marks failure.
  if (bytes.size() < kHeaderSize) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char flags = b[3];
  std::size_t at = kHeaderSize;
  if (flags & kFlagExtra) {
    if (bytes.size() < at + 2) return 0;
    // The extra field is a two-byte little-endian length followed by that many bytes, and it may
    // claim more bytes than there are. The header CRC is skipped, not checked.
    at += 2 + (b[at] | b[at + 1] << 8);
  }
  for (unsigned char flag : {kFlagName, kFlagComment}) {
    if (!(flags & flag)) continue;
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) return 0;
    at = end + 1;
  }
  if (flags & kFlagHeaderCrc) at += 2;
  // Catches offsets pushed past the end by the extra length or the header CRC.
  return at <= bytes.size() ? at : 0;
}

// Inflates one member starting at `bytes`; on success sets `used` to its size with trailer.
GunzipStatus InflateMember(std::string_view bytes, std::string& out, std::size_t limit,
                           std::size_t& used) {
  if (!LooksLikeGzip(bytes)) return GunzipStatus::kNotGzip;
  const std::size_t start = SkipHeader(bytes);
  if (start == 0) return GunzipStatus::kCorrupt;
  RawInflater inflater(bytes.substr(start));
  if (!inflater.ok()) return GunzipStatus::kCorrupt;
  const std::size_t memberStart = out.size();
  std::uint32_t crc = 0;
  for (;;) {
    // Reaching the limit before the stream ends stops the inflation. Everything produced so far
    // stays in `out`.
    if (out.size() >= limit) return GunzipStatus::kTooLarge;
    const std::size_t before = out.size();
    // Each pass offers room equal to what has been produced so far, with at least 64 KiB and never
    // past the limit. From empty that gives 65536, then 65536 more, then 131072, so the capacity
    // doubles.
    const std::size_t room =
        std::min<std::size_t>(limit - before, std::max<std::size_t>(before, 1 << 16));
    out.resize(before + room);
    std::size_t produced = 0;
    const RawInflater::Step step = inflater.Inflate(out.data() + before, room, produced);
    // Shrinks the string back so that it holds only inflated bytes, and the CRC is extended over
    // just the new chunk.
    out.resize(before + produced);
    crc = Crc32(std::string_view(out.data() + before, produced), crc);
    if (step == RawInflater::Step::kEnd) break;
    if (step == RawInflater::Step::kDamaged) return GunzipStatus::kCorrupt;
  }
  // The inflater was given the tail from `start`, so its unconsumed input is also the tail of
  // `bytes`. This subtraction therefore gives the trailer's offset in `bytes`.
  const std::size_t trailer = bytes.size() - inflater.InputLeft();
  if (bytes.size() - trailer < kTrailerSize) return GunzipStatus::kCorrupt;
  const auto* t = reinterpret_cast<const unsigned char*>(bytes.data() + trailer);
  // The trailer holds the size modulo 2^32, so the count is truncated to match.
  const std::uint32_t size = static_cast<std::uint32_t>(out.size() - memberStart);
  if (ReadLe32(t) != crc || ReadLe32(t + 4) != size) return GunzipStatus::kCorrupt;
  used = trailer + kTrailerSize;
  return GunzipStatus::kOk;
}

}  // namespace

std::size_t GzipOutputLimit() {
  return g_outputLimit.load(std::memory_order_relaxed);
}
void SetGzipOutputLimit(std::size_t bytes) {
  g_outputLimit.store(bytes, std::memory_order_relaxed);
}

bool LooksLikeGzip(std::string_view bytes) {
  // The flags must be below 32 because bits 5 to 7 are reserved.
  return bytes.size() >= 4 && bytes[0] == '\x1F' && bytes[1] == '\x8B' && bytes[2] == '\x08' &&
         static_cast<unsigned char>(bytes[3]) < 32;
}

GunzipStatus Gunzip(std::string_view bytes, std::string& out) {
  out.clear();
  const std::size_t limit = GzipOutputLimit();
  std::size_t at = 0;
  do {
    std::size_t used = 0;
    const GunzipStatus status = InflateMember(bytes.substr(at), out, limit, used);
    if (status != GunzipStatus::kOk) {
      // Bytes after a complete member that do not start another member end the stream
      // successfully. A later member that is corrupt still fails the whole stream.
      if (at > 0 && status == GunzipStatus::kNotGzip) break;  // trailing bytes, not a member
      // After kTooLarge, `out` keeps the part produced within the limit. Every other failure
      // leaves it empty.
      if (status != GunzipStatus::kTooLarge) out.clear();
      return status;
    }
    at += used;
  } while (at < bytes.size());
  return GunzipStatus::kOk;
}

std::string gzencode(std::string_view bytes) {
  RawDeflater deflater;
  if (!deflater.ok()) throw std::runtime_error("deflate initialisation failed");
  // The explicit length is needed because the literal contains NULs. The ten bytes are the magic,
  // method 8, then zero flags, time, extra flags and OS.
  std::string out("\x1F\x8B\x08\0\0\0\0\0\0\0", kHeaderSize);
  std::size_t used = out.size();
  // Bound plus slack lets a single finishing Feed call write the whole deflate stream.
  out.resize(used + deflater.Bound(bytes.size()) + 64);
  if (!deflater.Feed(bytes, true, out, used)) throw std::runtime_error("deflate failed");
  out.resize(used);
  AppendLe32(out, Crc32(bytes));
  AppendLe32(out, static_cast<std::uint32_t>(bytes.size()));
  return out;
}

std::string gzdecode(std::string_view bytes) {
  std::string out;
  switch (Gunzip(bytes, out)) {
    case GunzipStatus::kOk:
      return out;
    case GunzipStatus::kNotGzip:
      throw EDecompressionError("not a gzip stream");
    case GunzipStatus::kCorrupt:
      throw EDecompressionError("corrupt or truncated gzip stream");
    case GunzipStatus::kTooLarge:
      throw EDecompressionError("gzip stream expands beyond the limit");
  }
  // Reached only with a status value outside the enumeration.
  throw EDecompressionError("gzip error");
}

std::string gzbase64encode(std::string_view bytes) {
  return base64encode(gzencode(bytes));
}

std::string gzbase64decode(std::string_view text) {
  return gzdecode(base64decode(text));
}

bool gzsavefile(const std::filesystem::path& path, UStringView text) {
  const std::string utf8 = TextToUtf8(text);
  try {
    return WriteWholeFile(path, gzencode(utf8));
  } catch (const std::exception&) {
    // The write result is ignored here, so false covers both a failed write and a plain write.
    WriteWholeFile(path, utf8);
    return false;
  }
}

UString gzreadfile(const std::filesystem::path& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  std::string plain;
  switch (Gunzip(bytes, plain)) {
    case GunzipStatus::kOk:
      return Utf8ToText(plain);
    case GunzipStatus::kTooLarge:
      // A frame that expands past the limit gives empty text instead of raw bytes. Any other
      // failure is read as plain UTF-8.
      return {};
    default:
      return Utf8ToText(bytes);
  }
}

bool gzbase64decodeToFile(std::string_view text, const std::filesystem::path& path) {
  std::string out;
  if (Gunzip(base64decode(text), out) != GunzipStatus::kOk) return false;
  return WriteWholeFile(path, out);
}

}  // namespace bv
