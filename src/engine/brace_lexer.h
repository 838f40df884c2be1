// Tokens of the brace grammars, c and js: C operators (js adds === !== >>> >>>=), "..." and
// '...' strings with backslash escapes in which a doubled quote stands for one (template
// preparation writes it so), #13#10 codes, 0x numbers, // and /* */ comments. c reads
// "#include" as one word; js takes "$" in names and decimal character codes only.
#pragma once

#include <string_view>

#include "engine/front_end.h"
#include "engine/token.h"

namespace bv::script {

// The whole text; throws ScriptError on bad input.
TokenList LexC(std::u16string_view text, const ParseOptions& options);
// A source that reads as the parser goes; the text must outlive it.
TokenList LexJs(std::u16string_view text, const ParseOptions& options);

}  // namespace bv::script
