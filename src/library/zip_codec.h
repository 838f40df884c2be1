// Deflate and inflate for ZIP entries (raw deflate through zlib), checked against the sizes
// the archive states.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/zip_file.h"

namespace bv::library {

// Size of the pieces handed to a ZipSink when extracting.
constexpr size_t kZipPieceSize = 256u << 10;

enum class InflateResult {
  kOk,
  kTooLong,   // produces more than the stated size
  kTooShort,  // ends before the stated size
  kDamaged,   // not valid deflate data, or the data stops before the stream's end
};

// Inflates raw deflate data that must give exactly `size` bytes, handing them to `out` in pieces
// and folding them into `crc`.
InflateResult InflateRaw(std::string_view compressed, uint32_t size, const ZipSink& out,
                         uint32_t& crc);

}  // namespace bv::library
