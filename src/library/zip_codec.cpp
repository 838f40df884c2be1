#include "library/zip_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "library/file_descriptor.h"

namespace bv::library {

namespace {

constexpr size_t kReadPiece = 1u << 20;

// zlib works on 32-bit counts; pieces below that keep every call in range.
uInt PieceOf(size_t n) {
  return static_cast<uInt>(std::min<size_t>(n, 1u << 30));
}

class Deflater {
 public:
  Deflater() {
    ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                       Z_DEFAULT_STRATEGY) == Z_OK;
    if (!ok_) throw EZipFileError("zlib could not start compressing");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses `input` into `out` after its first `used` bytes; `last` finishes the stream.
  // `out` is sized ahead (deflateBound) and grows only when that was too small.
  void Feed(std::string_view input, bool last, std::string& out, size_t& used) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      if (used == out.size()) out.resize(out.size() * 2 + 4096);
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      stream_.avail_out = PieceOf(out.size() - used);
      const uInt room = stream_.avail_out;
      const int rc = deflate(&stream_, flush);
      used += room - stream_.avail_out;
      if (rc == Z_STREAM_END) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZipFileError("zlib failed while compressing");
      if (!last && stream_.avail_in == 0) return;
    }
  }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

[[noreturn]] void FileError(const std::filesystem::path& path, int error) {
  throw EZipFileError(path.string() + ": " + std::strerror(error));
}

}  // namespace

uint32_t ZipCrc32(std::string_view bytes, uint32_t crc) {
  while (!bytes.empty()) {
    const uInt n = PieceOf(bytes.size());
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n));
    bytes.remove_prefix(n);
  }
  return crc;
}

DeflatedData DeflateBytes(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max())
    throw EZipFileError("data of 4 GiB or more does not fit an entry");
  DeflatedData result;
  result.crc32 = ZipCrc32(bytes);
  result.size = static_cast<uint32_t>(bytes.size());
  Deflater deflater;
  result.data.resize(deflateBound(&deflater.stream(), static_cast<uLong>(bytes.size())));
  size_t used = 0;
  do {
    const std::string_view piece = bytes.substr(0, PieceOf(bytes.size()));
    bytes.remove_prefix(piece.size());
    deflater.Feed(piece, bytes.empty(), result.data, used);
  } while (!bytes.empty());
  result.data.resize(used);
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
  Deflater deflater;
  result.data.resize(deflateBound(&deflater.stream(), static_cast<uLong>(expected)));
  size_t used = 0;
  std::string piece(static_cast<size_t>(std::min<uint64_t>(expected + 1, kReadPiece)), '\0');
  uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError(source, errno);
    }
    const std::string_view got(piece.data(), static_cast<size_t>(n));
    total += got.size();
    if (total > std::numeric_limits<uint32_t>::max() || total > ZipArchiveLimit())
      throw EZipFileError(source.string() + ": too large for an archive entry");
    result.crc32 = ZipCrc32(got, result.crc32);
    deflater.Feed(got, n == 0, result.data, used);
    if (n == 0) break;
  }
  result.data.resize(used);
  result.size = static_cast<uint32_t>(total);
  return result;
}

InflateResult InflateRaw(std::string_view compressed, uint32_t size, const ZipSink& out,
                         uint32_t& crc) {
  Inflater inflater;
  if (!inflater.ok()) throw EZipFileError("zlib could not start inflating");
  z_stream& zs = inflater.stream();
  std::string piece(std::min<size_t>(kZipPieceSize, size_t{size} + 1), '\0');
  uint64_t produced = 0;
  for (;;) {
    if (zs.avail_in == 0 && !compressed.empty()) {
      const uInt n = PieceOf(compressed.size());
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
      zs.avail_in = n;
      compressed.remove_prefix(n);
    }
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = static_cast<uInt>(piece.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t got = piece.size() - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && got > 0))
      return InflateResult::kDamaged;
    produced += got;
    if (produced > size) return InflateResult::kTooLong;
    if (got > 0) {
      const std::string_view part(piece.data(), got);
      crc = ZipCrc32(part, crc);
      out(part);
    }
    if (rc == Z_STREAM_END) return produced == size ? InflateResult::kOk : InflateResult::kTooShort;
    if (got == 0 && zs.avail_in == 0 && compressed.empty()) return InflateResult::kDamaged;
  }
}

}  // namespace bv::library
