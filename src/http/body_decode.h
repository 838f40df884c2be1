// From received body bytes to page text: decompression, the content kind and the charset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/ustring.h"

namespace bv {

// Undoes a "gzip" or "deflate" content encoding (zlib or raw deflate) in place. False, leaving the
// bytes untouched, when the encoding is another, the data is damaged or it would grow past `cap`.
bool DecompressBody(UStringView contentEncoding, std::string& bytes, std::size_t cap);

// "JPG", "GIF", ... from the first two bytes of a body longer than 2 bytes; "HTML" otherwise.
UString BodyFormat(std::string_view bytes);

// The body as text: charset "UTF-8" (upper case) strictly as UTF-8, "BIG5" strictly as Big5
// ("" when the bytes do not decode), anything else by the sniffed encoding of the page and
// the response's charset parameter; a page sniffed as UTF-8 that is not valid UTF-8 (and has no
// byte-order mark) is decoded in the system code page.
UString DecodeBody(std::string_view bytes, UStringView charSet, UStringView headerCharset);

}  // namespace bv
