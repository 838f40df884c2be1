// A site rule's list of address patterns ("||"-separated) turned into regex literals.
#pragma once

#include "base/ustring.h"

namespace bv {

// One "/expression/flags" literal per alternative, joined by "||": expressions are kept (wrapped
// as "/…/is" unless already a literal), "(*)" holes become "(.*?)" in otherwise literal text, and
// sample addresses become the pattern of addresses shaped like them.
UString SUrl2Reg(UStringView pats);

}  // namespace bv
