// Raw deflate streams (no zlib or gzip frame) through zlib, for the gzip frames here and the ZIP
// entries of the library: zlib's state owned and ended in one place, inputs and outputs of any
// size cut into the 32-bit pieces zlib counts in, and one rule for what counts as damaged data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

namespace bv {

// The CRC-32 of the bytes, continuing from `crc`.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

class RawDeflater {
 public:
  RawDeflater();
  ~RawDeflater();
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // False when zlib could not start; nothing else may be called then.
  bool ok() const { return ok_; }
  // The most the compressed form of `n` more bytes can take.
  size_t Bound(size_t n);
  // Compresses `input` into `out` after its first `used` bytes, advancing `used`; `last`
  // finishes the stream. `out` should be sized ahead (Bound); it grows when that was too small.
  // False when zlib fails.
  bool Feed(std::string_view input, bool last, std::string& out, size_t& used);

 private:
  z_stream stream_{};
  bool ok_ = false;
};

class RawInflater {
 public:
  enum class Step {
    kMore,     // call again (with more room when `produced` filled it)
    kEnd,      // the stream is complete
    kDamaged,  // not valid deflate data, or the input ends before the stream does
  };

  explicit RawInflater(std::string_view compressed);
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  bool ok() const { return ok_; }
  // Inflates into `room` (`size` bytes); `produced` tells how many it filled.
  Step Inflate(char* room, size_t size, size_t& produced);
  // The input bytes not consumed (after kEnd: what follows the stream).
  size_t InputLeft() const { return stream_.avail_in + rest_.size(); }

 private:
  z_stream stream_{};
  std::string_view rest_;  // input not yet handed to zlib
  bool ok_ = false;
};

}  // namespace bv
