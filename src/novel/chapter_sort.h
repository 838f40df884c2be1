// Reordering a collected chapter list by a number cut out of each entry.
#pragma once

#include "base/ustring.h"
#include "text/split.h"

namespace bv {

// Sorts `first` by the number matchcontent(entry, reg) yields (the text's integer value, or the
// sum of its UTF-16 code units when it is no integer), keeping the order of equal numbers, and
// puts `second` in the same order when it has the same length.
void SortChapters(TArrStr& first, TArrStr& second, UStringView reg);

}  // namespace bv
