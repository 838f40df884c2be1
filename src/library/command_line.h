// A command line split into program and arguments by the rules Windows programs use: blanks part
// arguments, double quotes group, and backslashes are literal except before a quote.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv::library {

std::vector<UString> SplitCommandLine(UStringView line);

}  // namespace bv::library
