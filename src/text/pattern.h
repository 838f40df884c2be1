// The wildcard pattern language: literal pieces with capture holes "(*)" and skip holes "[*]",
// alternatives and captures joined by "||", and the operations built directly on it.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv {

// The captures of `aPattern` in `aSource` joined by `contact`, or with `returnallstr` the whole
// matched span; empty when the pattern does not match. The search ignores ASCII case.
UString match(UStringView aSource, UStringView aPattern, UStringView contact = u"||",
              UStringView maskhide = u"[*]", UStringView maskmatch = u"(*)",
              bool returnallstr = false);

// Text between two markers found ignoring case.
UString getmidstr(UStringView source, UStringView startStr, UStringView overStr,
                  bool canSkipOver = false);

// Text between two markers found case-sensitively.
UString cutstr(UStringView source, UStringView startStr, UStringView overStr,
               bool canSkipOver = false);
// The first `length` characters, followed by `extStr` when the source was longer.
UString cutstr(UStringView source, long long length, UStringView extStr);

}  // namespace bv
