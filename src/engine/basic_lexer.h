// Tokens of the basic grammar: case-insensitive words, "..." strings with "" and #13#10 codes,
// &H hex numbers, ' and Rem comments, " _" line continuation. Line ends are tokens ("\n"), as is
// the ":" that separates statements on one line.
#pragma once

#include <string_view>

#include "engine/front_end.h"
#include "engine/token.h"

namespace bv::script {

TokenList LexBasic(std::u16string_view text, const ParseOptions& options);

}  // namespace bv::script
