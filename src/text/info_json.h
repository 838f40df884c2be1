// The flat JSON form of a string table: {key:"value",...}. Writing quotes values only; reading
// accepts quoted and bare keys and values, and never recurses, so nested or broken text gives a
// flat best-effort table instead of an error.
#pragma once

#include "text/hash_tables.h"
#include "text/ustring.h"

namespace bv {

// Keys as they are, values quoted with \\, \r, \n and \" escaped, in iteration order.
UString Info2Json(const TStringHash& info);

// Adds the entries of `text` to `info`. Text that does not begin with "{" adds nothing.
void Json2Info(UStringView text, TStringHash& info);

}  // namespace bv
