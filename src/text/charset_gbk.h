// Code page 936 without iconv on the hot path: the one- and two-byte codes come from one table
// (built once from glibc's GB18030, which agrees with GBK on every two-byte code), and only
// GB18030's four-byte codes go through iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv::gbk {

// The character of a two-byte code, or 0 when the pair is not one.
char16_t CharOfPair(unsigned char lead, unsigned char trail);

// The one- or two-byte code of a character (a two-byte code as lead * 256 + trail), or 0 when
// the character has none. U+20AC is the single byte 0x80, as in GBK.
std::uint16_t CodeOfChar(char16_t c);

// Bytes to text. Four-byte GB18030 codes decode too; every invalid or truncated sequence gives
// one U+FFFD and decoding goes on after its first byte.
UString Decode(std::string_view bytes);

// Text to bytes. With fourByteCodes, characters outside GBK are written as GB18030 four-byte
// codes; without, they (and lone surrogates always) become "?".
std::string Encode(UStringView text, bool fourByteCodes);

}  // namespace bv::gbk
