// The program's text type: UTF-16 code units, as every position and length in the system counts
// them. Byte strings stay std::string; conversion happens only at the edges (base/utf8.h).
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace bv {

using UString = std::u16string;
using UStringView = std::u16string_view;

// ASCII-only view of a narrow literal as text (for tests and fixed keys).
inline UString AsciiToText(std::string_view ascii) {
  return UString(ascii.begin(), ascii.end());
}

}  // namespace bv
