// Telling a regular expression from plain text: the '/expression/flags' literal and the marks
// that make text count as an expression. Every operation that takes "a pattern or a regex" asks
// here, so they all draw the line in the same place.
#pragma once

#include "base/ustring.h"

namespace bv {

// True when the text contains one of the marks of an expression ("\d", ".*", "[^", ...),
// found ignoring case.
bool LooksLikeRegex(UStringView text);

// '/body/flags' -> body and option bits. Text that looks like an expression and does not start
// with "/" is first wrapped as "/text/is". Leaves `text` unchanged and returns false otherwise.
bool ParseRegexLiteral(UString& text, int& options);

}  // namespace bv
