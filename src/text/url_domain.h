// Hosts and domains of addresses, and quick tests on address texts.
#pragma once

#include "base/ustring.h"

namespace bv {

// With `son` the lower-cased host (port included), otherwise the registrable domain: the last two
// labels, or three under a known second-level suffix ("com.cn", ...). An IPv4 host comes back
// whole. Never throws.
UString getdomain(UStringView url, bool son = false);

// At least 7 characters, none of CR, LF, tab, quotes or "[", and "http://" or "https://" in it.
bool isURL(UStringView url);

// True when the trimmed text has a character above U+00B0 and not above 62000: such an address
// needs encoding before it is sent.
bool HasWideChars(UStringView text);

}  // namespace bv
