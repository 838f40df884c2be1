// The wildcard pattern language: literal pieces with capture holes "(*)" and skip holes "[*]",
// alternatives and captures joined by "||", and the operations built directly on it.
#pragma once

#include <vector>

#include "text/ustring.h"

namespace bv {

class TRegExp;

using TArrStr = std::vector<UString>;

// The captures of `aPattern` in `aSource` joined by `contact`, or with `returnallstr` the whole
// matched span; empty when the pattern does not match. The search ignores ASCII case.
UString match(UStringView aSource, UStringView aPattern, UStringView contact = u"||",
              UStringView maskhide = u"[*]", UStringView maskmatch = u"(*)",
              bool returnallstr = false);

// The pieces between occurrences of `splitStr` (or between matches, when it is a regex literal or
// looks like an expression). Always at least one piece. `reg` reuses a compiled engine.
TArrStr split(UStringView source, UStringView splitStr = u"||", TRegExp* reg = nullptr);

// Text between two markers found ignoring case.
UString getmidstr(UStringView source, UStringView startStr, UStringView overStr,
                  bool canSkipOver = false);

// Text between two markers found case-sensitively.
UString cutstr(UStringView source, UStringView startStr, UStringView overStr,
               bool canSkipOver = false);
// The first `length` characters, followed by `extStr` when the source was longer.
UString cutstr(UStringView source, long long length, UStringView extStr);

// The result of the first "||"-alternative (wildcard pattern, "(reg)" expression or regex literal)
// that yields text.
UString matchcontent(UStringView source, UStringView patterns);

// `content` with every match of `pattern` replaced by `target` ("$1" = all captures joined by
// "||"). `matchreplace` is the same operation.
UString replacecontent(UStringView content, UStringView pattern, UStringView target);
inline UString matchreplace(UStringView content, UStringView pattern, UStringView target) {
  return replacecontent(content, pattern, target);
}

}  // namespace bv
