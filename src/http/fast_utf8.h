// Decoding of bytes already known to be valid UTF-8, without per-character checks; pages are
// mostly ASCII and this is the hot path of every request and cache hit.
#pragma once

#include <string_view>

#include "text/ustring.h"

namespace bv {

// Valid UTF-8 (checked by the caller with IsValidUtf8) to text.
UString ValidUtf8ToText(std::string_view bytes);

}  // namespace bv
