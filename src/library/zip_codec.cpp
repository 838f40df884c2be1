/*
 * Compresses entry data with raw deflate and inflates it back, checking lengths against what a ZIP
 * entry can state. DeflateBytes works on a buffer in one call, while DeflateFile streams a regular
 * file in pieces and builds its CRC-32 as it goes. Both keep the bytes unchanged instead when the
 * input is at most 64 KiB and deflate does not make it smaller. InflateRaw hands pieces to a sink
 * and reports whether the stream matched the stated size exactly.
 */
#include "library/zip_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/file_io.h"
#include "text/raw_deflate.h"

namespace bv::library {

namespace {

constexpr size_t kReadPiece = 1u << 20;
constexpr const char* kCannotCompress = "zlib could not start compressing";
constexpr const char* kCompressFailed = "zlib failed while compressing";
// Files up to this size are kept as they are when deflate does not shrink them.
constexpr size_t kStoreLimit = 64u << 10;

// Keeps `raw` instead of the deflate data when that is no larger.
void StoreWhenSmaller(DeflatedData& result, std::string& raw) {
  // A raw copy whose length differs from the input was cut short, so deflate is kept. Equal sizes
  // count as no saving: 10 input bytes that deflate to 10 or 12 are stored.
  if (raw.size() != result.size || result.data.size() < raw.size()) return;
  result.data = std::move(raw);
  result.stored = true;
}

[[noreturn]] void FileError(const std::filesystem::path& path, int error) {
  throw EZipFileError(path.string() + ": " + std::strerror(error));
}

}  // namespace

DeflatedData DeflateBytes(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max())
    throw EZipFileError("data of 4 GiB or more does not fit an entry");
  DeflatedData result;
  result.crc32 = Crc32(bytes);
  result.size = static_cast<uint32_t>(bytes.size());
  RawDeflater deflater;
  if (!deflater.ok()) throw EZipFileError(kCannotCompress);
  // The output is sized to deflate's bound, so the whole input can be fed and finished in a single
  // call.
  result.data.resize(deflater.Bound(bytes.size()));
  size_t used = 0;
  if (!deflater.Feed(bytes, true, result.data, used)) throw EZipFileError(kCompressFailed);
  result.data.resize(used);
  if (bytes.size() <= kStoreLimit) {
    std::string raw(bytes);
    StoreWhenSmaller(result, raw);
  }
  return result;
}

DeflatedData DeflateFile(const std::filesystem::path& source) {
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) FileError(source, errno);
  struct stat st;
  if (::fstat(in.get(), &st) != 0) FileError(source, errno);
  if (!S_ISREG(st.st_mode)) FileError(source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  const uint64_t expected = static_cast<uint64_t>(st.st_size);
  if (expected > std::numeric_limits<uint32_t>::max() || expected > ZipArchiveLimit())
    throw EZipFileError(source.string() + ": too large for an archive entry");
  DeflatedData result;
  RawDeflater deflater;
  if (!deflater.ok()) throw EZipFileError(kCannotCompress);
  result.data.resize(deflater.Bound(static_cast<size_t>(expected)));
  size_t used = 0;
  // One byte more than fstat reported lets a file that grew be seen by the size checks; an empty
  // file still gets a one-byte buffer.
  std::string piece(static_cast<size_t>(std::min<uint64_t>(expected + 1, kReadPiece)), '\0');
  uint64_t total = 0;
  std::string raw;
  for (;;) {
    const ssize_t n = ::read(in.get(), piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError(source, errno);
    }
    const std::string_view got(piece.data(), static_cast<size_t>(n));
    total += got.size();
    // The checks use the bytes actually read, since the file can change after fstat.
    if (total > std::numeric_limits<uint32_t>::max() || total > ZipArchiveLimit())
      throw EZipFileError(source.string() + ": too large for an archive entry");
    result.crc32 = Crc32(got, result.crc32);
    // Once the total passes the store limit the copy stops growing and stays shorter than the
    // file, which rules storing out.
    if (total <= kStoreLimit) raw.append(got);
    // The zero-length read at end of file is fed with the finish flag, so the stream ends only
    // after all the data.
    if (!deflater.Feed(got, n == 0, result.data, used)) throw EZipFileError(kCompressFailed);
    if (n == 0) break;
  }
  result.data.resize(used);
  result.size = static_cast<uint32_t>(total);
  StoreWhenSmaller(result, raw);
  return result;
}

InflateResult InflateRaw(std::string_view compressed, uint32_t size, const ZipSink& out,
                         uint32_t& crc) {
  RawInflater inflater(compressed);
  if (!inflater.ok()) throw EZipFileError("zlib could not start inflating");
  // One byte past the stated size is room enough to notice output that runs over.
  std::string piece(std::min<size_t>(kZipPieceSize, size_t{size} + 1), '\0');
  uint64_t produced = 0;
  for (;;) {
    size_t got = 0;
    const RawInflater::Step step = inflater.Inflate(piece.data(), piece.size(), got);
    if (step == RawInflater::Step::kDamaged) return InflateResult::kDamaged;
    produced += got;
    // This check comes before the sink is called, so no byte beyond the stated size reaches it.
    if (produced > size) return InflateResult::kTooLong;
    if (got > 0) {
      const std::string_view part(piece.data(), got);
      crc = Crc32(part, crc);
      out(part);
    }
    if (step == RawInflater::Step::kEnd)
      return produced == size ? InflateResult::kOk : InflateResult::kTooShort;
  }
}

}  // namespace bv::library
