// Templates: text with code islands "<? ... ?>" (and "<?= expression ?>") turned into a script
// that echoes the text around the islands.
#pragma once

#include "base/ustring.h"

namespace bv {

UString PrepareTemplate(UStringView source);

}  // namespace bv
