// The program's version text (what start-up keeps as ProgramVersion).
#pragma once

#include "base/ustring.h"

namespace bv {

// The version of the build ("0.1.0"); empty when the build names none.
UString FileVersionText();

}  // namespace bv
