// Splitting text at a separator, or at the matches of an expression when the separator is a
// regex literal or looks like one.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv {

class TRegExp;

using TArrStr = std::vector<UString>;

// The pieces between occurrences of `splitStr` (or between matches, when it is a regex literal or
// looks like an expression). Always at least one piece. `reg` reuses a compiled engine.
TArrStr split(UStringView source, UStringView splitStr = u"||", TRegExp* reg = nullptr);

// The lines of a text ended by CR LF, CR or LF; a last line without an end counts, an empty
// one after the last end does not.
std::vector<UString> SplitLines(UStringView text);

}  // namespace bv
