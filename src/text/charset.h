// Deciding and decoding the encoding of downloaded or stored bytes, and the UTF-8 byte-string
// pair offered to scripts.
#pragma once

#include <string>
#include <string_view>

#include "base/ustring.h"
#include "text/codepage.h"

namespace bv {

// "No code page" for BytesToText: the bytes decide between UTF-8 and the ANSI code page.
// Every file of unknown encoding (scripts, SQL, configuration, text files) is read this way.
inline constexpr int kNoCodePage = 0;

// The code page of a page from its meta declaration (searched in the head, or the first 500
// characters), else from the response header's charset, else UTF-8. Any charset beginning with
// "gb" means 936; "iso-8859-1" in the header is taken for GBK.
int SniffEncoding(UStringView page, UStringView headerCharset);

// Bytes to text. A byte-order mark (UTF-8, UTF-16 LE or BE) decides first and is skipped. Without
// one, the code page decodes; with kNoCodePage, valid UTF-8 decodes as UTF-8 and anything else in
// the ANSI code page.
UString BytesToText(std::string_view bytes, int codePage);

// The UTF-8 bytes of a text, as a byte string.
std::string utf8encode(UStringView text);
// A byte string decoded as UTF-8; a text is first turned into bytes in the ANSI code page.
UString utf8decode(std::string_view bytes);
UString utf8decode(UStringView text);

}  // namespace bv
