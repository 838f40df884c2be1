// Chinese text conversions offered to scripts: simplified <-> traditional and full-width to
// half-width. Each maps one UTF-16 unit to one, so the result has the length of the input.
#pragma once

#include "base/ustring.h"

namespace bv {

// Simplified to traditional Chinese; characters with several traditional forms, one of which is
// themselves, stay as they are.
UString gb2big(UStringView text);
// Traditional to simplified Chinese, with the same rule.
UString big2gb(UStringView text);
// Full-width ASCII forms (U+FF01-U+FF5E) and the ideographic space to ASCII; others stay.
UString full2half(UStringView text);

}  // namespace bv
