// Chinese text conversions offered to scripts: simplified <-> traditional and full-width to
// half-width.
#pragma once

#include "base/ustring.h"

namespace bv {

// Simplified to traditional Chinese by phrases (OpenCC), else by gb2bigByCharacter.
UString gb2big(UStringView text);
// Traditional to simplified Chinese by phrases (OpenCC), else by big2gbByCharacter.
UString big2gb(UStringView text);
// The fallback without OpenCC's dictionaries: one UTF-16 unit to one, so the result has the
// input's length; characters with several traditional forms, one of which is themselves, stay.
UString gb2bigByCharacter(UStringView text);
UString big2gbByCharacter(UStringView text);
// Full-width ASCII forms (U+FF01-U+FF5E) and the ideographic space to ASCII; others stay.
UString full2half(UStringView text);

}  // namespace bv
