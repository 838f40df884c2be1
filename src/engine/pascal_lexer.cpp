/*
 * Turns pascal source into a flat token list in one forward pass over a SourceReader. Before each
 * token it skips blanks, newlines and all three comment forms, then picks a token reader by the
 * first character. Newlines are skipped, so the parser never sees a line-break token. The list
 * ends with one End token positioned after the last blank or comment. It is returned with no
 * TokenSource, so the parser keeps the whole list and Ahead and Previous work.
 */
#include "engine/pascal_lexer.h"

#include "engine/lexer_util.h"

namespace bv::script {

namespace {

// Longest match first.
const char16_t* const kPuncts[] = {
    u":=", u"<>", u"<=", u">=", u"..", u"+", u"-", u"*", u"/", u"=", u"<",
    u">",  u"(",  u")",  u"[",  u"]",  u",", u";", u":", u".", u"^", u"@",
};

class PascalLexer {
 public:
  PascalLexer(std::u16string_view text, const ParseOptions& options) : in_(text, options) {}

  TokenList Run() {
    std::vector<Token> out;
    for (;;) {
      SkipBlanksAndComments();
      Token t;
      t.pos = in_.Here();
      if (in_.AtEnd()) {
        out.push_back(std::move(t));
        return {std::move(out), {}};
      }
      ReadToken(t);
      out.push_back(std::move(t));
    }
  }

 private:
  // Loops so that any run of blanks and comments is skipped; a // comment stops at the newline,
  // which the next pass consumes.
  void SkipBlanksAndComments() {
    while (!in_.AtEnd()) {
      char16_t c = in_.Peek();
      if (c == '\n' || in_.IsBlank(c)) {
        in_.Advance();
      } else if (c == '/' && in_.Peek(1) == '/') {
        while (!in_.AtEnd() && in_.Peek() != '\n')
          in_.Advance();
      } else if (c == '{') {
        SkipUntil(u"}");
      } else if (c == '(' && in_.Peek(1) == '*') {
        SkipUntil(u"*)");
      } else {
        break;
      }
    }
  }

  // Braces and (* *) do not nest: the scan stops at the first closer, so { a { b } c } ends after
  // b. The opener is skipped by as many characters as the closer has, and an unterminated comment
  // is reported at its start.
  void SkipUntil(std::u16string_view close) {
    SourcePos start = in_.Here();
    in_.Advance();
    if (close.size() > 1) in_.Advance();
    while (!in_.StartsWith(close)) {
      if (in_.AtEnd()) in_.Fail("Unterminated comment", start);
      in_.Advance();
    }
    for (size_t i = 0; i < close.size(); ++i)
      in_.Advance();
  }

  // The tests run in order: a word start first, then a digit, '$' for hex, a quote or a character
  // code for strings, and the punctuation table last.
  void ReadToken(Token& t) {
    const char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) return in_.TakeIdentifier(t);
    if (IsAsciiDigit(c)) return in_.TakeDecimalNumber(t);
    if (c == '$') return in_.TakeHexNumber(t, 1);
    if (c == '\'' || in_.AtCharCode()) return in_.TakeString(t, u"'", {});
    in_.TakePunct(t, kPuncts);
  }

  SourceReader in_;
};

}  // namespace

TokenList LexPascal(std::u16string_view text, const ParseOptions& options) {
  return PascalLexer(text, options).Run();
}

}  // namespace bv::script
