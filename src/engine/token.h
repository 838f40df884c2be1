// The token every grammar's lexer produces and its parser reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/script_error.h"
#include "engine/value.h"

namespace bv::script {

enum class TokenType { End, Identifier, Number, String, Punct };

struct Token {
  TokenType type = TokenType::End;
  std::u16string text;  // identifier, punctuator or the string literal's value
  Value number;
  SourcePos pos;
  bool newlineBefore = false;
};

// A lexed text, ending with an End token. The js grammar reports errors in reading order, as a
// reader that lexes only as far as the parser got would: its lexer keeps its first error in
// `stop`, and the parser raises it when it reaches the End token that stands in that place.
struct TokenList {
  std::vector<Token> tokens;
  std::optional<ScriptError> stop;
};

}  // namespace bv::script
