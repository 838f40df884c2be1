// HTML colours as the themes write them.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace bv {

// "#RRGGBB", "RRGGBB" or "#RGB" as 0x00BBGGRR; a short text is padded with zeros, and anything
// that is not hexadecimal gives 0.
std::int32_t ParseHtmlColor(UStringView text);

}  // namespace bv
