// Tokens of the js grammar.
#pragma once

#include <string>
#include <string_view>

#include "engine/front_end.h"
#include "engine/value.h"

namespace bv::script {

// End is a Token's default type; punctuators and operators all share Punct and differ only by
// their text.
enum class TokenType { End, Identifier, Number, String, Punct };

// number is read only for Number tokens; pos is where the token starts.
struct Token {
  TokenType type = TokenType::End;
  std::u16string text;  // identifier, punctuator or the string literal's value
  Value number;
  SourcePos pos;
  // Lets the parser take a line break before this token as the end of a statement.
  bool newlineBefore = false;
};

class JsLexer {
 public:
  JsLexer(std::u16string_view text, const ParseOptions& options);
  Token Next();

 private:
  // Past the end this yields NUL instead of reading out of range, so lookahead like Peek(1) needs
  // no separate bounds check.
  char16_t Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : u'\0';
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  void Advance();
  SourcePos Here() const { return {line_, col_, options_.unit}; }
  [[noreturn]] void Fail(const char* message, SourcePos at) const;
  bool SkipBlanksAndComments();  // returns whether a line break was crossed
  bool IsIdentStart(char16_t c) const;
  bool IsIdentPart(char16_t c) const;
  void ReadNumber(Token& t);
  void ReadStringSequence(Token& t);
  void ReadQuoted(std::u16string& out);
  void ReadCharCode(std::u16string& out);

  std::u16string_view text_;
  ParseOptions options_;
  // pos_ indexes text_; line_ and col_ count from 1.
  size_t pos_ = 0;
  int32_t line_ = 1;
  int32_t col_ = 1;
};

}  // namespace bv::script
