/*
 * Wraps zlib for raw deflate data. Crc32 and both stream classes cut inputs and outputs into
 * pieces of at most 2^30 bytes, so zlib's 32-bit counts stay in range. RawDeflater compresses into
 * a growing std::string and finishes the stream with the final piece of the last call. RawInflater
 * hands zlib its input piece by piece and sorts each inflate result into more, end or damaged.
 */
#include "text/raw_deflate.h"

#include <algorithm>

namespace bv {

namespace {

// zlib works on 32-bit counts; pieces below that keep every call in range.
uInt PieceOf(size_t n) {
  return static_cast<uInt>(std::min<size_t>(n, size_t{1} << 30));
}

Bytef* BytesOf(const char* p) {
  return reinterpret_cast<Bytef*>(const_cast<char*>(p));
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  while (!bytes.empty()) {
    const uInt n = PieceOf(bytes.size());
    crc = static_cast<std::uint32_t>(crc32(crc, BytesOf(bytes.data()), n));
    bytes.remove_prefix(n);
  }
  return crc;
}

RawDeflater::RawDeflater() {
  // Negative window bits select raw deflate, with no zlib header or trailer.
  ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) == Z_OK;
}

RawDeflater::~RawDeflater() {
  if (ok_) deflateEnd(&stream_);
}

size_t RawDeflater::Bound(size_t n) {
  return deflateBound(&stream_, static_cast<uLong>(n));
}

bool RawDeflater::Feed(std::string_view input, bool last, std::string& out, size_t& used) {
  do {
    const std::string_view piece = input.substr(0, PieceOf(input.size()));
    input.remove_prefix(piece.size());
    // Z_FINISH goes only with the final piece, so earlier pieces of a large last input are
    // compressed normally.
    const bool finish = last && input.empty();
    stream_.next_in = BytesOf(piece.data());
    stream_.avail_in = static_cast<uInt>(piece.size());
    for (;;) {
      // A full buffer grows to twice its size plus 4096, so Feed still succeeds when Bound was not
      // used.
      if (used == out.size()) out.resize(out.size() * 2 + 4096);
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      stream_.avail_out = PieceOf(out.size() - used);
      const uInt room = stream_.avail_out;
      const int rc = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
      used += room - stream_.avail_out;
      if (rc == Z_STREAM_END) return true;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
      // Without finishing, a piece is done once zlib has taken all of its input; when finishing,
      // the loop runs until Z_STREAM_END.
      if (!finish && stream_.avail_in == 0) break;
    }
  } while (!input.empty());
  return true;
}

RawInflater::RawInflater(std::string_view compressed) : rest_(compressed) {
  ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
}

RawInflater::~RawInflater() {
  if (ok_) inflateEnd(&stream_);
}

RawInflater::Step RawInflater::Inflate(char* room, size_t size, size_t& produced) {
  // The next piece is handed over only after zlib has consumed the previous one.
  if (stream_.avail_in == 0 && !rest_.empty()) {
    const uInt n = PieceOf(rest_.size());
    stream_.next_in = BytesOf(rest_.data());
    stream_.avail_in = n;
    rest_.remove_prefix(n);
  }
  stream_.next_out = reinterpret_cast<Bytef*>(room);
  stream_.avail_out = PieceOf(size);
  const uInt before = stream_.avail_out;
  const int rc = inflate(&stream_, Z_NO_FLUSH);
  produced = before - stream_.avail_out;
  if (rc == Z_STREAM_END) return Step::kEnd;
  // Z_BUF_ERROR: no progress was possible, the input ended inside the stream.
  if (rc != Z_OK) return Step::kDamaged;
  // Z_OK with no output and no input left means the data stopped before the stream's end.
  if (produced == 0 && stream_.avail_in == 0 && rest_.empty()) return Step::kDamaged;
  return Step::kMore;
}

}  // namespace bv
