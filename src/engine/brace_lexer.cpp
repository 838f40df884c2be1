#include "engine/brace_lexer.h"

#include <span>

#include "engine/lexer_util.h"

namespace bv::script {

namespace {

struct BraceDialect {
  std::span<const char16_t* const> puncts;  // longest match first
  ReaderRules reader;
  QuoteRules quotes;
  bool hashWords = false;  // "#include" is one word
};

const char16_t* const kCPuncts[] = {
    u"<<=", u">>=", u"==", u"!=", u"<=", u">=", u"&&", u"||", u"++", u"--", u"+=", u"-=",
    u"*=",  u"/=",  u"%=", u"&=", u"|=", u"^=", u"<<", u">>", u"->", u"+",  u"-",  u"*",
    u"/",   u"%",   u"<",  u">",  u"=",  u"!",  u"~",  u"&",  u"|",  u"^",  u"?",  u":",
    u",",   u";",   u".",  u"(",  u")",  u"[",  u"]",  u"{",  u"}",
};

const char16_t* const kJsPuncts[] = {
    u">>>=", u"===", u"!==", u">>>", u"<<=", u">>=", u"==", u"!=", u"<=", u">=", u"&&", u"||",
    u"++",   u"--",  u"+=",  u"-=",  u"*=",  u"/=",  u"%=", u"&=", u"|=", u"^=", u"<<", u">>",
    u"+",    u"-",   u"*",   u"/",   u"%",   u"<",   u">",  u"=",  u"!",  u"~",  u"&",  u"|",
    u"^",    u"?",   u":",   u",",   u";",   u".",   u"(",  u")",  u"[",  u"]",  u"{",  u"}",
};

const BraceDialect kC{kCPuncts, {}, {.backslashEscapes = true}, true};
const BraceDialect kJs{kJsPuncts,
                       {.dollarInIdentifiers = true, .hexCharCodes = false},
                       {.backslashEscapes = true,
                        .controlLetters = true,
                        .lineContinuation = true,
                        .carriageReturnEnds = false},
                       false};

class BraceLexer final : public TokenSource {
 public:
  BraceLexer(std::u16string_view text, const ParseOptions& options, const BraceDialect& dialect)
      : in_(text, options, dialect.reader), dialect_(dialect) {}

  Token Next() override {
    Token t;
    t.newlineBefore = in_.SkipBlanksAndSlashComments();
    t.pos = in_.Here();
    if (!in_.AtEnd()) ReadToken(t);
    return t;
  }

 private:
  void ReadToken(Token& t) {
    const char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) return in_.TakeIdentifier(t);
    if (dialect_.hashWords && c == '#' && in_.IsIdentStart(in_.Peek(1))) {
      in_.Advance();
      t.type = TokenType::Identifier;
      t.text = u"#" + in_.ReadIdentifier();
      return;
    }
    if (c == '0' && (in_.Peek(1) == 'x' || in_.Peek(1) == 'X')) return in_.TakeHexNumber(t, 2);
    if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(in_.Peek(1)))) {
      return in_.TakeDecimalNumber(t);
    }
    if (c == '"' || c == '\'' || in_.AtCharCode()) {
      return in_.TakeString(t, u"\"'", dialect_.quotes);
    }
    in_.TakePunct(t, dialect_.puncts);
  }

  SourceReader in_;
  const BraceDialect& dialect_;
};

}  // namespace

TokenList LexC(std::u16string_view text, const ParseOptions& options) {
  BraceLexer lexer(text, options, kC);
  TokenList out;
  do {
    out.tokens.push_back(lexer.Next());
  } while (out.tokens.back().type != TokenType::End);
  return out;
}

TokenList LexJs(std::u16string_view text, const ParseOptions& options) {
  TokenList out;
  out.source = std::make_unique<BraceLexer>(text, options, kJs);
  return out;
}

}  // namespace bv::script
