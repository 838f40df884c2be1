// Tokens of the pascal grammar: case-insensitive words, '...' strings with '' and #13#10 codes,
// $hex numbers, { } (* *) and // comments.
#pragma once

#include <string_view>

#include "engine/front_end.h"
#include "engine/token.h"

namespace bv::script {

// The whole text as tokens, ending with an End token. Throws ScriptError on bad input.
TokenList LexPascal(std::u16string_view text, const ParseOptions& options);

}  // namespace bv::script
