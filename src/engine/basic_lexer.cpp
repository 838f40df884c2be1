#include "engine/basic_lexer.h"

#include "engine/lexer_util.h"

namespace bv::script {

namespace {

// Longest match first.
const char16_t* const kPuncts[] = {
    u"<>", u"<=", u">=", u"+=", u"-=", u"*=", u"/=", u"&=", u"+", u"-", u"*", u"/", u"\\",
    u"^",  u"&",  u"=",  u"<",  u">",  u"(",  u")",  u"[",  u"]", u",", u".", u":", u";",
};

class BasicLexer {
 public:
  BasicLexer(std::u16string_view text, const ParseOptions& options) : in_(text, options) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      SkipBlanks();
      Token t;
      t.pos = in_.Here();
      if (in_.AtEnd()) {
        out.push_back(std::move(t));
        return out;
      }
      char16_t c = in_.Peek();
      if (c == '\n' || c == '\'') {
        while (!in_.AtEnd() && in_.Peek() != '\n')
          in_.Advance();
        if (!in_.AtEnd()) in_.Advance();
        AddLineEnd(out, t.pos);
        continue;
      }
      ReadToken(t);
      if (t.type == TokenType::Punct) {
        if (t.text == u"(" || t.text == u"[") ++brackets_;
        if ((t.text == u")" || t.text == u"]") && brackets_ > 0) --brackets_;
      }
      if (t.type == TokenType::Identifier && SameWord(t.text, u"rem")) {
        while (!in_.AtEnd() && in_.Peek() != '\n')
          in_.Advance();
        continue;
      }
      out.push_back(std::move(t));
    }
  }

 private:
  // A line break inside brackets or after an operator continues the statement, as template
  // preparation writes long texts: echo("a"+ CR LF #13#10"b").
  void AddLineEnd(std::vector<Token>& out, SourcePos pos) const {
    if (out.empty() || brackets_ > 0) return;
    const Token& last = out.back();
    if (last.type == TokenType::Punct && last.text != u")" && last.text != u"]" &&
        last.text != u":" && last.text != u";") {
      return;
    }
    Token t;
    t.type = TokenType::Punct;
    t.text = u"\n";
    t.pos = pos;
    out.push_back(std::move(t));
  }

  void SkipBlanks() {
    while (!in_.AtEnd()) {
      char16_t c = in_.Peek();
      if (in_.IsBlank(c)) {
        in_.Advance();
      } else if (c == '_' && !in_.IsIdentPart(in_.Peek(1)) && RestOfLineIsBlank(1)) {
        while (in_.Peek() != '\n')
          in_.Advance();
        in_.Advance();  // the line goes on
      } else {
        break;
      }
    }
  }

  bool RestOfLineIsBlank(size_t from) const {
    for (size_t i = from;; ++i) {
      char16_t c = in_.Peek(i);
      if (c == '\n') return true;
      if (c == '\0' || !in_.IsBlank(c)) return false;
    }
  }

  void ReadToken(Token& t) {
    char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) {
      t.type = TokenType::Identifier;
      t.text = in_.ReadIdentifier();
      return;
    }
    if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(in_.Peek(1)))) {
      t.type = TokenType::Number;
      t.number = in_.ReadDecimal(t.pos);
      return;
    }
    if (c == '&' && (in_.Peek(1) == 'H' || in_.Peek(1) == 'h') && IsAsciiHexDigit(in_.Peek(2))) {
      in_.Advance();
      in_.Advance();
      t.type = TokenType::Number;
      t.number = in_.ReadHex(t.pos);
      return;
    }
    if (c == '"' || in_.AtCharCode()) {
      t.type = TokenType::String;
      in_.ReadJoinedString(u"\"", t.text,
                           [this](std::u16string& out) { in_.ReadDoubledQuoted(out); });
      return;
    }
    if (in_.TakePunct(kPuncts, t.text)) {
      t.type = TokenType::Punct;
      return;
    }
    in_.Fail("Unexpected character", t.pos);
  }

  SourceReader in_;
  int brackets_ = 0;
};

}  // namespace

std::vector<Token> LexBasic(std::u16string_view text, const ParseOptions& options) {
  return BasicLexer(text, options).Run();
}

}  // namespace bv::script
