// Tokens of the c grammar: C operators, "..." and '...' strings with backslash escapes (a doubled
// quote inside stands for one, as template preparation writes it), #13#10 codes, 0x numbers,
// // and /* */ comments, and "#include" as one word.
#pragma once

#include <string_view>
#include <vector>

#include "engine/front_end.h"
#include "engine/js_lexer.h"

namespace bv::script {

std::vector<Token> LexC(std::u16string_view text, const ParseOptions& options);

}  // namespace bv::script
