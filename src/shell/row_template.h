// The text querydb builds from rows: a template copied once per row with every "#COLUMN#" (the
// column's name, any case) replaced by the row's value.
//
// Values go in as they are, not escaped: a page that puts the result into its HTML must escape
// them itself (or build the template around text nodes), or a value holding markup becomes markup.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv::shell {

// One row: column names and values in the same order. A placeholder naming no column stays as
// written; a value is never searched for placeholders again.
UString FillRowTemplate(UStringView rowTemplate, const std::vector<UString>& names,
                        const std::vector<UString>& values);

}  // namespace bv::shell
