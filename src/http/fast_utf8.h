// UTF-8 decoding for the hot path of every request and cache hit: pages are mostly ASCII, so
// ASCII runs go sixteen or eight bytes at a time and the rest through the one sequence decoder.
#pragma once

#include <string_view>

#include "base/ustring.h"

namespace bv {

// Strict UTF-8 (no overlong forms, surrogates or code points above U+10FFFF) to text; false,
// with `out` unspecified, when the bytes are not valid UTF-8.
bool DecodeUtf8Strict(std::string_view bytes, UString& out);

}  // namespace bv
