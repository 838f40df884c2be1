// The token every grammar's lexer produces and its parser reads.
#pragma once

#include <memory>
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

// A lexer read one token at a time.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Token Next() = 0;  // End at the end of the text, again and again
};

// The tokens a parser reads: the whole lexed text, ending with an End token, or a source read
// one token ahead. The js grammar reads from a source, so its errors show in reading order: a
// syntax error is reported before a bad character further on.
struct TokenList {
  std::vector<Token> tokens;
  std::unique_ptr<TokenSource> source;  // when set, tokens holds only the current token
};

}  // namespace bv::script
