// From received body bytes to page text: decompression, the content kind and the charset.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

enum class BodyInflate {
  kPlain,     // no gzip or deflate content encoding: the bytes stay as they are
  kInflated,  // the bytes are now the decompressed body
  kDamaged,   // not the encoded data it claimed to be: the bytes stay as received
  kTooLarge,  // the decompressed body would pass the cap: the bytes stay as received
};

// Undoes a "gzip" or "deflate" content encoding (zlib or raw deflate) in place; `scratch` is
// working room, which a caller may keep for the next body.
BodyInflate DecompressBody(UStringView contentEncoding, std::string& bytes, std::size_t cap,
                           std::string& scratch);

// The same from file to file, without a cap; false (with `out` unspecified) unless kInflated.
bool DecompressBodyFile(UStringView contentEncoding, const std::filesystem::path& in,
                        const std::filesystem::path& out);

// "JPG", "GIF", ... from the first two bytes of a body longer than 2 bytes; "HTML" otherwise.
UString BodyFormat(std::string_view bytes);

// The body as text: charset "UTF-8" (upper case) strictly as UTF-8, "BIG5" strictly as Big5
// ("" when the bytes do not decode), anything else by the sniffed encoding of the page and
// the response's charset parameter; a page sniffed as UTF-8 that is not valid UTF-8 (and has no
// byte-order mark) is decoded in the system code page.
UString DecodeBody(std::string_view bytes, UStringView charSet, UStringView headerCharset);
// The same into `text`, whose buffer is reused.
void DecodeBody(std::string_view bytes, UStringView charSet, UStringView headerCharset,
                UString& text);

}  // namespace bv
