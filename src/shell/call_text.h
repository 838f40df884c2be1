// Call texts a page hands to another page ("f(1, 'a')"): the function name, whether the text is
// one plain call, and its arguments as texts.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv::shell {

// The trimmed text before the first "(" (the whole trimmed text when there is none).
UString CallTextFunctionName(UStringView text);
// Whether the whole text is one call: a name, then up to a ")" with no ";" between, then only
// blanks and semicolons.
bool IsSingleCall(UStringView text);
// The arguments after the first "(": quoted ones with their escapes, bare ones as written (blanks
// kept) up to the next comma or ")", empty bare ones included. Nothing is converted to numbers.
std::vector<UString> ParseCallArguments(UStringView text);

}  // namespace bv::shell
