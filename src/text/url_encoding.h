// Percent encodings of addresses and the escape()/unescape() pair of scripts.
#pragma once

#include "base/ustring.h"

namespace bv {

// Each byte of the text (UTF-8, or the ANSI code page) as itself when it is an ASCII letter,
// digit, "-", "." or "_", a space as "%20", anything else as "%XX".
UString urlencode(UStringView url, bool utf8 = false);
// The same with a space as "+", for form bodies.
UString UrlEncodeForm(UStringView text, bool utf8 = false);

// "%XX" escapes back to bytes read as UTF-8 (where "+" is also a space) or in the ANSI code page.
// A "%" without two hex digits is dropped together with them.
UString urldecode(UStringView url, bool utf8 = false);

// ASCII letters and digits as themselves, units above 255 as "%uXXXX", all others as "%XX".
UString escape(UStringView source);
// "%uXXXX", "\uXXXX", "%XX" and "\XX" back to code units; invalid hex digits count as 0.
UString unescape(UStringView source);

}  // namespace bv
