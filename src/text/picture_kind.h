// The kind of a picture or Flash file from its first two bytes.
#pragma once

#include <string_view>

namespace bv {

// "BMP", "JPG", "GIF", "PNG", "PCX", "PSD", "RAS", "SGI", "TIFF", or empty.
std::string_view ImageKind(unsigned char b1, unsigned char b2);
// "SWF" for a compressed Flash file, else empty.
std::string_view FlashKind(unsigned char b1, unsigned char b2);

}  // namespace bv
