#include "engine/brace_lexer.h"

#include <span>

#include "engine/lexer_util.h"

namespace bv::script {

namespace {

struct BraceDialect {
  std::span<const char16_t* const> puncts;  // longest match first
  ReaderRules reader;
  EscapeRules escapes;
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

const BraceDialect kC{kCPuncts, {}, {}, true};
const BraceDialect kJs{
    kJsPuncts,
    {.dollarInIdentifiers = true, .hexCharCodes = false},
    {.controlLetters = true, .lineContinuation = true, .carriageReturnEnds = false},
    false};

class BraceLexer {
 public:
  BraceLexer(std::u16string_view text, const ParseOptions& options, const BraceDialect& dialect)
      : in_(text, options, dialect.reader), dialect_(dialect) {}

  // The next token; End at the end of the text.
  Token Next() {
    Token t;
    t.newlineBefore = in_.SkipBlanksAndSlashComments();
    t.pos = in_.Here();
    if (!in_.AtEnd()) ReadToken(t);
    return t;
  }

 private:
  void ReadToken(Token& t) {
    char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) {
      t.type = TokenType::Identifier;
      t.text = in_.ReadIdentifier();
      return;
    }
    if (dialect_.hashWords && c == '#' && in_.IsIdentStart(in_.Peek(1))) {
      in_.Advance();
      t.type = TokenType::Identifier;
      t.text = u"#" + in_.ReadIdentifier();
      return;
    }
    if (c == '0' && (in_.Peek(1) == 'x' || in_.Peek(1) == 'X')) {
      in_.Advance();
      in_.Advance();
      t.type = TokenType::Number;
      t.number = in_.ReadHex(t.pos);
      return;
    }
    if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(in_.Peek(1)))) {
      t.type = TokenType::Number;
      t.number = in_.ReadDecimal(t.pos);
      return;
    }
    if (c == '"' || c == '\'' || in_.AtCharCode()) {
      t.type = TokenType::String;
      in_.ReadJoinedString(u"\"'", t.text, [this](std::u16string& out) {
        in_.ReadEscapedQuoted(out, dialect_.escapes);
      });
      return;
    }
    if (in_.TakePunct(dialect_.puncts, t.text)) {
      t.type = TokenType::Punct;
      return;
    }
    in_.Fail("Unexpected character", t.pos);
  }

  SourceReader in_;
  const BraceDialect& dialect_;
};

void LexInto(BraceLexer& lexer, TokenList& out) {
  do {
    out.tokens.push_back(lexer.Next());
  } while (out.tokens.back().type != TokenType::End);
}

}  // namespace

TokenList LexC(std::u16string_view text, const ParseOptions& options) {
  BraceLexer lexer(text, options, kC);
  TokenList out;
  LexInto(lexer, out);
  return out;
}

TokenList LexJs(std::u16string_view text, const ParseOptions& options) {
  BraceLexer lexer(text, options, kJs);
  TokenList out;
  try {
    LexInto(lexer, out);
  } catch (const ScriptError& e) {
    out.stop = e;
    out.tokens.emplace_back();  // where the reading stopped
  }
  return out;
}

}  // namespace bv::script
