// The case rules shared by the whole program: a full-table upper-casing for case-insensitive
// searches; the ASCII-only rules (base/ascii_text.h) come with it.
#pragma once

#include <string_view>
#include <vector>

#include "base/ascii_text.h"
#include "base/ustring.h"

namespace bv {

// Simple upper-case mapping of one UTF-16 code unit (a 65,536-entry table built once).
char16_t UpperChar(char16_t c);
char16_t LowerChar(char16_t c);
UString UpperText(UStringView text);
UString LowerText(UStringView text);

// Case-sensitive search: 1-based position of `sub` in `text`, 0 when either is empty or missing.
int Pos(UStringView sub, UStringView text);

// Case-insensitive search from a 1-based offset. 0 when `text` is empty or offset < 1; an empty
// `sub` is found at the offset itself when offset <= length + 1.
int PosText(UStringView sub, UStringView text, int offset = 1);

// Every occurrence of `from` replaced by `to`, ignoring case.
UString ReplaceAllText(UStringView text, UStringView from, UStringView to);

// Every occurrence of `from` replaced by `to`, case-sensitively.
UString StringReplaceAll(UStringView text, UStringView from, UStringView to);

// Index of the first entry equal to `text` ignoring ASCII case, else -1.
int IndexOfText(UStringView text, const std::vector<UString>& list);

// Equal ignoring case (full upper-casing).
bool SameText(UStringView a, UStringView b);

}  // namespace bv
