/*
 * Reads c source into a complete token vector in one pass. Run alternates SkipBlanksAndComments,
 * which reports whether a line break was passed, with ReadToken, which dispatches on the first
 * character. ReadQuoted decodes one quoted piece and is handed to the reader's ReadJoinedString as
 * the way to read one. The vector always ends with a token placed at the end of the text that
 * carries the last line-break flag.
 */
#include "engine/c_lexer.h"

#include "engine/lexer_util.h"

namespace bv::script {

namespace {

// Longest match first.
const char16_t* const kPuncts[] = {
    u"<<=", u">>=", u"==", u"!=", u"<=", u">=", u"&&", u"||", u"++", u"--", u"+=", u"-=",
    u"*=",  u"/=",  u"%=", u"&=", u"|=", u"^=", u"<<", u">>", u"->", u"+",  u"-",  u"*",
    u"/",   u"%",   u"<",  u">",  u"=",  u"!",  u"~",  u"&",  u"|",  u"^",  u"?",  u":",
    u",",   u";",   u".",  u"(",  u")",  u"[",  u"]",  u"{",  u"}",
};

class CLexer {
 public:
  CLexer(std::u16string_view text, const ParseOptions& options) : in_(text, options) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      Token t;
      t.newlineBefore = SkipBlanksAndComments();
      t.pos = in_.Here();
      if (in_.AtEnd()) {
        out.push_back(std::move(t));
        return out;
      }
      ReadToken(t);
      out.push_back(std::move(t));
    }
  }

 private:
  bool SkipBlanksAndComments() {
    bool newline = false;
    while (!in_.AtEnd()) {
      char16_t c = in_.Peek();
      // Only "\n" sets the line-break flag.
      if (c == '\n') {
        newline = true;
        in_.Advance();
      } else if (in_.IsBlank(c)) {
        in_.Advance();
      } else if (c == '/' && in_.Peek(1) == '/') {
        // The "\n" ending a line comment is left for the next pass so it still sets the flag.
        while (!in_.AtEnd() && in_.Peek() != '\n')
          in_.Advance();
      } else if (c == '/' && in_.Peek(1) == '*') {
        SourcePos start = in_.Here();
        in_.Advance();
        in_.Advance();
        while (!in_.StartsWith(u"*/")) {
          if (in_.AtEnd()) in_.Fail("Unterminated comment", start);
          in_.Advance();
        }
        in_.Advance();
        in_.Advance();
      } else {
        break;
      }
    }
    return newline;
  }

  void ReadToken(Token& t) {
    char16_t c = in_.Peek();
    if (in_.IsIdentStart(c)) {
      t.type = TokenType::Identifier;
      t.text = in_.ReadIdentifier();
      return;
    }
    if (c == '#' && in_.IsIdentStart(in_.Peek(1))) {
      in_.Advance();
      t.type = TokenType::Identifier;
      t.text = u"#" + in_.ReadIdentifier();
      return;
    }
    // The "0x" prefix is consumed before ReadHex, which gets the token position for its error
    // reports.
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
      in_.ReadJoinedString(u"\"'", t.text, [this](std::u16string& out) { ReadQuoted(out); });
      return;
    }
    // Candidates are tried in table order, so longer ones listed first win: "<<=" over "<<".
    if (in_.TakePunct(kPuncts, t.text)) {
      t.type = TokenType::Punct;
      return;
    }
    in_.Fail("Unexpected character", t.pos);
  }

  void ReadQuoted(std::u16string& out) {
    SourcePos start = in_.Here();
    char16_t quote = in_.Peek();
    in_.Advance();
    for (;;) {
      if (in_.AtEnd() || in_.Peek() == '\n' || in_.Peek() == '\r') {
        in_.Fail("Unterminated string", start);
      }
      char16_t c = in_.Peek();
      in_.Advance();
      if (c == quote) {
        // A doubled quote stands for one and the piece goes on: 'it''s' reads as it's; a quote
        // followed by anything else ends the piece.
        if (in_.Peek() != quote) return;
        in_.Advance();
        out.push_back(c);
        continue;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // A backslash as the last character of the text is an unterminated string.
      if (in_.AtEnd()) in_.Fail("Unterminated string", start);
      char16_t e = in_.Peek();
      in_.Advance();
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case '0':
          out.push_back('\0');
          break;
        case 'x':
        case 'u': {
          int count = e == 'x' ? 2 : 4;
          uint32_t code = 0;
          for (int i = 0; i < count; ++i) {
            char16_t h = in_.Peek();
            if (!IsAsciiHexDigit(h)) in_.Fail("Invalid escape sequence", start);
            // OR-ing with 0x20 lowers an ASCII letter, so "F" and "f" both give 15.
            code = code * 16 + (IsAsciiDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            in_.Advance();
          }
          out.push_back(static_cast<char16_t>(code));
          break;
        }
        default:
          out.push_back(e);
          break;
      }
    }
  }

  SourceReader in_;
};

}  // namespace

std::vector<Token> LexC(std::u16string_view text, const ParseOptions& options) {
  return CLexer(text, options).Run();
}

}  // namespace bv::script
