// matchcontent: a list of "||"-alternatives where each one may be a wildcard pattern, a "(reg)"
// expression or a regex literal; it sits above both languages.
#pragma once

#include "base/ustring.h"

namespace bv {

// The result of the first "||"-alternative (wildcard pattern, "(reg)" expression or regex literal)
// that yields text.
UString matchcontent(UStringView source, UStringView patterns);

}  // namespace bv
