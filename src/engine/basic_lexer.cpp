/*
 * Turns basic source text into a flat token list for the basic parser, closed by one token at the
 * end position. Each pass of Run skips blanks and " _" continuations, then reads one token. A line
 * break, or a ' comment with its break, becomes a "\n" token only where a statement can end. An
 * open-bracket counter shared by Run and AddLineEnd suppresses line ends inside ( ) and [ ]. A Rem
 * word drops the rest of its line.
 */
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

  TokenList Run() {
    std::vector<Token> out;
    for (;;) {
      SkipBlanks();
      Token t;
      t.pos = in_.Here();
      if (in_.AtEnd()) {
        out.push_back(std::move(t));
        return {std::move(out), {}};
      }
      char16_t c = in_.Peek();
      // A ' comment runs to the line end, and the break that closes it is consumed here. Both
      // cases then go through AddLineEnd like a plain break.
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
        // A stray ")" never takes the count below zero, so an unbalanced closer cannot make later
        // line breaks vanish.
        if ((t.text == u")" || t.text == u"]") && brackets_ > 0) --brackets_;
      }
      // Rem is recognized only as a whole identifier, in any case. Its line break stays in the
      // input, so the next pass still emits the line end.
      if (t.type == TokenType::Identifier && EqualsAsciiNoCase(t.text, u"rem")) {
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
    // Example: after "echo(", or after "+", a break adds nothing, so "a +" on one line and "b" on
    // the next stay one statement. After ")" or a name, "\n" is added.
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
      // A '\0' from Peek stops the scan with false, as does any non-blank character before the
      // break.
      if (c == '\0' || !in_.IsBlank(c)) return false;
    }
  }

  void ReadToken(Token& t) {
    const char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) return in_.TakeIdentifier(t);
    if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(in_.Peek(1)))) {
      return in_.TakeDecimalNumber(t);
    }
    // "&H" followed by a hex digit reads as a hex number, and the 2 skips the prefix. "&" alone,
    // or "&Hz", falls through to the "&" punctuation.
    if (c == '&' && (in_.Peek(1) == 'H' || in_.Peek(1) == 'h') && IsAsciiHexDigit(in_.Peek(2))) {
      return in_.TakeHexNumber(t, 2);
    }
    // A string starts at a quote or wherever in_.AtCharCode() holds. Both cases are read by
    // TakeString with '"' as the quote.
    if (c == '"' || in_.AtCharCode()) return in_.TakeString(t, u"\"", {});
    in_.TakePunct(t, kPuncts);
  }

  SourceReader in_;
  int brackets_ = 0;
};

}  // namespace

TokenList LexBasic(std::u16string_view text, const ParseOptions& options) {
  return BasicLexer(text, options).Run();
}

}  // namespace bv::script
