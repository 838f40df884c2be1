// Fast search of an ASCII-lower-cased needle in text, ignoring ASCII case: the search the
// pattern language is built on. Equivalent to a case-sensitive search of the needle in the
// ASCII-lower-cased text, without making that copy.
#pragma once

#include <cstddef>

#include "base/ustring.h"

namespace bv {

// 0-based index of the first occurrence at or after `from`, or UStringView::npos. `needle` must
// already be ASCII-lower-cased and not empty.
size_t FindAsciiCaseless(UStringView text, UStringView needle, size_t from);

}  // namespace bv
