// The program's text type: UTF-16 code units, as every position and length in the system counts
// them. Byte strings stay std::string; conversion happens only at the edges.
#pragma once

#include <string>
#include <string_view>

namespace bv {

using UString = std::u16string;
using UStringView = std::u16string_view;

// UTF-8 to UTF-16. Malformed sequences become U+FFFD, one per bad byte.
UString Utf8ToText(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string TextToUtf8(UStringView text);

// ASCII-only view of a narrow literal as text (for tests and fixed keys).
inline UString AsciiToText(std::string_view ascii) {
  return UString(ascii.begin(), ascii.end());
}

}  // namespace bv
