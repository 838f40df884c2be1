// File masks ("*.txt", "a?c.*") matched against names the way folder listings do: ignoring
// case, "*" for any run and "?" for one character; "x.*" also matches "x" without extension.
#pragma once

#include "base/ustring.h"

namespace bv::library {

bool MatchesFileMask(UStringView name, UStringView mask);
bool HasWildcards(UStringView text);

}  // namespace bv::library
