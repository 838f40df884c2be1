/*
 * Maps a file's first two bytes to a picture kind by a linear search of a fixed signature table,
 * and checks one Flash signature. A pair with no match gives an empty view.
 */
#include "text/picture_kind.h"

namespace bv {

std::string_view ImageKind(unsigned char b1, unsigned char b2) {
  struct Signature {
    unsigned char b1, b2;
    std::string_view kind;
  };
  static constexpr Signature kSignatures[] = {
      {0x42, 0x4D, "BMP"}, {0xFF, 0xD8, "JPG"}, {0x47, 0x49, "GIF"},
      {0x89, 0x50, "PNG"}, {0x0A, 0x05, "PCX"}, {0x38, 0x42, "PSD"},
      {0x59, 0xA6, "RAS"}, {0x01, 0xDA, "SGI"}, {0x49, 0x49, "TIFF"},
  };
  for (const Signature& s : kSignatures)
    if (s.b1 == b1 && s.b2 == b2) return s.kind;
  return {};
}

std::string_view FlashKind(unsigned char b1, unsigned char b2) {
  return b1 == 0x43 && b2 == 0x57 ? "SWF" : "";
}

}  // namespace bv
