// MatchURL: fills address templates with values cut out of a page.
#pragma once

#include <optional>

#include "base/ustring.h"
#include "text/regexp.h"

namespace bv {

// `aPattern` holds templates separated by "||"; each placeholder "{index,expression}" (index
// optional: a group number, a group name, ":text" or ":href") is filled with a value found in
// `source`. The result is the first template that changed, resolved against `absUrl`, or "".
// Engine errors count as "no match"; the first one is handed back through `engineError` so that
// the caller can report it.
UString MatchURL(UStringView source, UStringView absUrl, UStringView aPattern,
                 std::optional<RegexError>* engineError = nullptr);

}  // namespace bv
