// replacecontent and the loop under it (shared with the heading finder): find the first match,
// replace it and every copy of it, start again. Run literally it rescans the rest of the text once
// per distinct match; ReplaceInOnePass gets the same result in one left-to-right pass whenever it
// can show that the two agree, and says so when it cannot.
#pragma once

#include <functional>
#include <optional>

#include "base/ustring.h"
#include "text/cut_pattern.h"

namespace bv {

// The replacement of one distinct match, from its captures joined by "||".
using MatchTarget = std::function<UString(const UString& captures)>;

// Every match of `cut` in `content` replaced by `target` of its captures, pass after pass: each
// pass takes the first match, and replaces it and every copy of it (ignoring case) from there on.
// A match or copy over text that an earlier pass wrote is left alone and the search goes on
// after that text, so a target that contains its own pattern is applied once per match and the
// loop ends. `onDistinct` (optional) sees the text of each distinct match, in order.
UString ReplaceByPasses(UStringView content, const CutPattern& cut, const MatchTarget& target,
                        const std::function<void(UStringView)>& onDistinct = {});

// The same result in one pass, or nothing when the pass cannot be shown to agree with the loop
// for this content and pattern (then the caller runs the loop). `onDistinct` may have been
// called before nothing is returned.
std::optional<UString> ReplaceInOnePass(UStringView content, const CutPattern& cut,
                                        const MatchTarget& target,
                                        const std::function<void(UStringView)>& onDistinct = {});

// `content` with every match of `pattern` replaced by `target` ("$1" = all captures joined by
// "||"). `matchreplace` is the same operation.
UString replacecontent(UStringView content, UStringView pattern, UStringView target);
inline UString matchreplace(UStringView content, UStringView pattern, UStringView target) {
  return replacecontent(content, pattern, target);
}

// replacecontent by the literal loop alone, for comparisons in tests and benchmarks.
UString ReplaceContentByPasses(UStringView content, UStringView pattern, UStringView target);

}  // namespace bv
