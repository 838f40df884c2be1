// The installation folder: the executable's folder unless the start-up names another one
// (--home / BRIVET_HOME). Always ends with "/".
#pragma once

#include "base/ustring.h"

namespace bv {

UString AppPath();
// An empty folder restores the default. A missing trailing "/" is added.
void SetAppPath(UStringView folder);

}  // namespace bv
