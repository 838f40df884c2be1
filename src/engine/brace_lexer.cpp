/*
 * Turns source text into tokens for two brace dialects, each set by a BraceDialect of punctuation,
 * reader and quote rules. Next calls NextToken, which first drains the pending_ queue. For js, a
 * regular-expression literal or a template literal is rewritten into several tokens queued at
 * once, so the parser sees a call or a parenthesised concatenation. braces_ tracks open ${
 * substitutions across calls, and divisionAllowed_, set from the previous token, decides whether a
 * "/" divides or starts a regular expression. LexC reads the whole text into a list ending with an
 * End token, while LexJs returns the lexer itself as a source the parser pulls from.
 */
#include "engine/brace_lexer.h"

#include <deque>
#include <span>
#include <vector>

#include "engine/lexer_util.h"

namespace bv::script {

namespace {

struct BraceDialect {
  std::span<const char16_t* const> puncts;  // longest match first
  ReaderRules reader;
  QuoteRules quotes;
  bool hashWords = false;  // "#include" is one word
  bool templates = false;  // `text ${expression} text`
};

const char16_t* const kCPuncts[] = {
    u"<<=", u">>=", u"==", u"!=", u"<=", u">=", u"&&", u"||", u"++", u"--", u"+=", u"-=",
    u"*=",  u"/=",  u"%=", u"&=", u"|=", u"^=", u"<<", u">>", u"->", u"+",  u"-",  u"*",
    u"/",   u"%",   u"<",  u">",  u"=",  u"!",  u"~",  u"&",  u"|",  u"^",  u"?",  u":",
    u",",   u";",   u".",  u"(",  u")",  u"[",  u"]",  u"{",  u"}",
};

const char16_t* const kJsPuncts[] = {
    u">>>=", u"===", u"!==", u">>>", u"<<=", u">>=", u"==", u"!=", u"<=", u">=",
    u"=>",   u"&&",  u"||",  u"++",  u"--",  u"+=",  u"-=", u"*=", u"/=", u"%=",
    u"&=",   u"|=",  u"^=",  u"<<",  u">>",  u"+",   u"-",  u"*",  u"/",  u"%",
    u"<",    u">",   u"=",   u"!",   u"~",   u"&",   u"|",  u"^",  u"?",  u":",
    u",",    u";",   u".",   u"(",   u")",   u"[",   u"]",  u"{",  u"}",
};

// Fields are positional: c turns hashWords on and leaves templates off, so it never takes the
// regex or template paths; js below does the reverse.
const BraceDialect kC{kCPuncts, {}, {.backslashEscapes = true}, true};
const BraceDialect kJs{kJsPuncts,
                       {.dollarInIdentifiers = true, .hexCharCodes = false},
                       {.backslashEscapes = true,
                        .controlLetters = true,
                        .lineContinuation = true,
                        .carriageReturnEnds = false},
                       false,
                       true};

class BraceLexer final : public TokenSource {
 public:
  BraceLexer(std::u16string_view text, const ParseOptions& options, const BraceDialect& dialect)
      : in_(text, options, dialect.reader), dialect_(dialect) {}

  Token Next() override {
    Token t = NextToken();
    // Only js remembers the previous token; after "x" the next "/" divides, while after "(" or
    // "return" it opens a regular expression.
    if (dialect_.templates) divisionAllowed_ = EndsOperand(t);
    return t;
  }

 private:
  Token NextToken() {
    // Tokens queued by a regex or template rewrite come out before any new input is read.
    if (!pending_.empty()) return TakePending();
    Token t;
    t.newlineBefore = in_.SkipBlanksAndSlashComments();
    t.pos = in_.Here();
    if (in_.AtEnd()) {
      // An open ${ at the end means a template literal never reached its closing backquote.
      if (!braces_.empty()) in_.Fail("Unterminated template literal", t.pos);
      return t;
    }
    // TemplatePart returns true only when it has queued tokens, so TakePending always has one to
    // give.
    if (dialect_.templates && TemplatePart(t)) return TakePending();
    if (dialect_.templates && in_.Peek() == '/' && !divisionAllowed_) {
      ReadRegexLiteral(t);
      return TakePending();
    }
    ReadToken(t);
    return t;
  }

  // After an operand a "/" divides; anywhere else it opens a regular-expression literal.
  static bool EndsOperand(const Token& t) {
    switch (t.type) {
      case TokenType::Number:
      case TokenType::String:
        return true;
      case TokenType::Identifier:
        for (const char16_t* word :
             {u"return", u"typeof", u"case", u"do", u"else", u"in", u"of", u"new", u"throw"}) {
          if (t.text == word) return false;
        }
        return true;
      case TokenType::Punct:
        return t.text == u")" || t.text == u"]" || t.text == u"}" || t.text == u"++" ||
               t.text == u"--";
      case TokenType::End:
        return false;
    }
    return false;
  }

  // /body/flags, read as the tokens of a call of the built-in that makes the expression.
  void ReadRegexLiteral(const Token& at) {
    // Skips the opening slash.
    in_.Advance();
    Token body;
    body.type = TokenType::String;
    body.pos = at.pos;
    bool inClass = false;
    for (;;) {
      if (in_.AtEnd() || in_.Peek() == '\n' || in_.Peek() == '\r') {
        in_.Fail("Unterminated regular expression", at.pos);
      }
      const char16_t c = in_.Peek();
      in_.Advance();
      // A slash inside a [...] character class belongs to the body, so only a slash outside a
      // class ends it.
      if (c == '/' && !inClass) break;
      body.text.push_back(c);
      // An escaped character is copied together with its backslash, so \/ does not end the body
      // and \] does not close a class.
      if (c == '\\' && !in_.AtEnd() && in_.Peek() != '\n') {
        body.text.push_back(in_.Peek());
        in_.Advance();
      } else if (c == '[') {
        inClass = true;
      } else if (c == ']') {
        inClass = false;
      }
    }
    Token flags;
    flags.type = TokenType::String;
    flags.pos = at.pos;
    // Flags are the identifier characters right after the closing slash; /a+/gi gives body "a+"
    // and flags "gi".
    while (!in_.AtEnd() && in_.IsIdentPart(in_.Peek())) {
      flags.text.push_back(in_.Peek());
      in_.Advance();
    }
    // The name starts with a space, which source text cannot spell in a name, so the queued call
    // /a+/gi becomes: regex ( "a+" , "gi" ).
    Push(at, TokenType::Identifier, u" regex");
    Push(at, TokenType::Punct, u"(");
    pending_.push_back(std::move(body));
    Push(at, TokenType::Punct, u",");
    pending_.push_back(std::move(flags));
    Push(at, TokenType::Punct, u")");
  }

  // A template literal is read as the tokens of ('text' + (expression) + 'text'), so that the
  // parser sees an ordinary concatenation with the positions of the parts.
  bool TemplatePart(const Token& at) {
    const char16_t c = in_.Peek();
    // A backquote opens the outer parenthesis; `a${x}b` comes out as ( "a" + ( x ) + "b" ).
    if (c == '`') {
      in_.Advance();
      Push(at, TokenType::Punct, u"(");
      ReadTemplateText(at.pos);
      return true;
    }
    if (braces_.empty()) return false;
    // A "{" inside a substitution is counted and then lexed normally, so in ${ {a:1}.a } its
    // matching "}" only brings the count back to 0 and the next "}" closes the substitution.
    if (c == '{') ++braces_.back();
    if (c != '}') return false;
    if (braces_.back() > 0) {
      --braces_.back();
      return false;
    }
    braces_.pop_back();
    in_.Advance();
    // ") +" closes the substitution's parenthesis and joins the text that follows.
    Push(at, TokenType::Punct, u")");
    Push(at, TokenType::Punct, u"+");
    ReadTemplateText(at.pos);
    return true;
  }

  // Text up to "${" (whose expression follows) or the closing backquote.
  void ReadTemplateText(SourcePos start) {
    // The same escape rules as js quoted strings.
    static constexpr QuoteRules kEscapes{.backslashEscapes = true,
                                         .controlLetters = true,
                                         .lineContinuation = true,
                                         .carriageReturnEnds = false};
    Token text;
    text.type = TokenType::String;
    // The text token takes the position of its first character, not that of the backquote.
    text.pos = in_.Here();
    for (;;) {
      if (in_.AtEnd()) in_.Fail("Unterminated template literal", start);
      const char16_t c = in_.Peek();
      if (c == '`') {
        in_.Advance();
        pending_.push_back(std::move(text));
        Push(pending_.back(), TokenType::Punct, u")");
        return;
      }
      if (c == '$' && in_.Peek(1) == '{') {
        in_.Advance();
        in_.Advance();
        pending_.push_back(std::move(text));
        Push(pending_.back(), TokenType::Punct, u"+");
        Push(pending_.back(), TokenType::Punct, u"(");
        // A new counter at 0 for the braces opened inside this substitution.
        braces_.push_back(0);
        return;
      }
      in_.Advance();
      if (c == '\\') {
        in_.ReadEscape(text.text, kEscapes, start);
      } else if (c == '\r') {
        if (in_.Peek() == '\n') in_.Advance();
        text.text.push_back('\n');
      } else {
        text.text.push_back(c);
      }
    }
  }

  void Push(const Token& at, TokenType type, const char16_t* text) {
    Token t;
    t.type = type;
    t.text = text;
    t.pos = at.pos;
    // Only the first queued token inherits the line break seen before the construct; the rest stay
    // on its line, which keeps the parser's optional-semicolon rule from splitting it.
    t.newlineBefore = pending_.empty() && at.newlineBefore;
    pending_.push_back(std::move(t));
  }

  Token TakePending() {
    Token t = std::move(pending_.front());
    pending_.pop_front();
    return t;
  }

  void ReadToken(Token& t) {
    const char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) return in_.TakeIdentifier(t);
    // "#" followed by something that cannot start a name falls through to the later checks.
    if (dialect_.hashWords && c == '#' && in_.IsIdentStart(in_.Peek(1))) {
      in_.Advance();
      t.type = TokenType::Identifier;
      t.text = u"#" + in_.ReadIdentifier();
      return;
    }
    // Hex is tested before decimal so "0x1F" is not read as 0 followed by a name.
    if (c == '0' && (in_.Peek(1) == 'x' || in_.Peek(1) == 'X')) return in_.TakeHexNumber(t, 2);
    // ".5" is a number, while "." alone goes on to punctuation.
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
  std::deque<Token> pending_;
  std::vector<int> braces_;  // per open ${: the braces opened inside it and not yet closed
  // Starts false, so a "/" at the very start of the text opens a regular expression.
  bool divisionAllowed_ = false;
};

}  // namespace

TokenList LexC(std::u16string_view text, const ParseOptions& options) {
  BraceLexer lexer(text, options, kC);
  TokenList out;
  // The End token is pushed too, and the loop stops right after it.
  do {
    out.tokens.push_back(lexer.Next());
  } while (out.tokens.back().type != TokenType::End);
  return out;
}

TokenList LexJs(std::u16string_view text, const ParseOptions& options) {
  TokenList out;
  // No tokens are read here; the parser pulls them from source.
  out.source = std::make_unique<BraceLexer>(text, options, kJs);
  return out;
}

}  // namespace bv::script
