// Small helpers shared by the URL operations.
#pragma once

#include "text/ustring.h"

namespace bv {

// Without the characters up to and including the space at both ends, as the program's Trim does.
UString TrimText(UStringView text);

// Every "\" turned into "/".
UString BackslashesToSlashes(UStringView text);

inline bool IsAsciiWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         c == u'_';
}

// True when the text begins with `prefix`, ignoring ASCII case.
bool StartsWithAsciiNoCase(UStringView text, UStringView prefix);

// `regreplace` with one engine per thread and expression, so a fixed expression compiles once.
// Throws RegexError like `regreplace`.
UString ReplaceFixed(UStringView source, UStringView expression, UStringView target);

}  // namespace bv
