// Addresses and form texts prepared for the charset of the site they go to.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv {

// An address with Chinese characters made sendable: for "GB2312"/"GBK" each such character as
// its system-code-page bytes ("%XX", upper-case hex), otherwise the parameter encoder; then every
// "&amp;" becomes "&".
UString EncodeURL(UStringView url, UStringView charSet);

// The parameter encoder: characters outside printable ASCII (and the space) as the "%XX" of their
// UTF-8 bytes; everything else stays.
UString ParamsEncode(UStringView url);

// name=value pieces (pieces without "=" are dropped), each followed by "&"; with "utf-8" each
// value passes through the system code page and back.
UString FormToCharset(UStringView form, UStringView charset);

// The pieces between separators (always at least one).
std::vector<UString> SplitOn(UStringView text, char16_t separator);

}  // namespace bv
