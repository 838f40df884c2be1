// Whole texts read as 32-bit integers: the one rule scripts see for text-to-integer conversion.
#pragma once

#include <cstdint>
#include <optional>

#include "base/ustring.h"

namespace bv::library {

// Leading blanks, an optional sign, then decimal digits or "$"/"0x" hexadecimal; nothing after.
std::optional<int32_t> ParseInt32(UStringView text);

}  // namespace bv::library
