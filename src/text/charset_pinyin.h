// Pinyin of a text: whole syllables, for sort keys and search.
#pragma once

#include "base/ustring.h"

namespace bv {

// The upper-case pinyin syllables of the text's GBK characters, concatenated, with ASCII letters
// and digits kept and everything without a reading dropped; at most 255 characters. Circled and
// other numbered symbols give their numbers, Greek letters their Latin transliteration, full-width
// letters keep their case. `iMode` is accepted and has no effect.
UString GetPy(UStringView source, int iMode = 1);

}  // namespace bv
