/*
 * Splits js source into tokens one at a time. Next skips blanks and comments, records whether a
 * line break was crossed, then reads an identifier, a number, a string sequence or the longest
 * matching punctuator. pos_, line_ and col_ move together only through Advance, so every token and
 * error carries its line and column. Errors throw ScriptError at the start of the offending token
 * or literal. ParseOptions decides whether characters from 0x80 up may appear in identifiers.
 */
#include "engine/js_lexer.h"

#include <cmath>
#include <cstdlib>

#include "engine/convert.h"

namespace bv::script {

namespace {

bool IsDigit(char16_t c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char16_t c) {
  if (IsDigit(c)) return c - '0';
  // Called only after IsHexDigit. OR-ing 0x20 lowers an ASCII letter, so 'F' and 'f' both give 15.
  return (c | 0x20) - 'a' + 10;
}
bool IsWideBlank(char16_t c) {
  // Space-like characters beyond ASCII; they separate tokens and never join identifiers.
  return c == 0xA0 || c == 0xFEFF || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029;
}

// Longest match first.
const char16_t* const kPuncts[] = {
    u">>>=", u"===", u"!==", u">>>", u"<<=", u">>=", u"==", u"!=", u"<=", u">=", u"&&", u"||",
    u"++",   u"--",  u"+=",  u"-=",  u"*=",  u"/=",  u"%=", u"&=", u"|=", u"^=", u"<<", u">>",
    u"+",    u"-",   u"*",   u"/",   u"%",   u"<",   u">",  u"=",  u"!",  u"~",  u"&",  u"|",
    u"^",    u"?",   u":",   u",",   u";",   u".",   u"(",  u")",  u"[",  u"]",  u"{",  u"}",
};

}  // namespace

JsLexer::JsLexer(std::u16string_view text, const ParseOptions& options)
    : text_(text), options_(options) {}

void JsLexer::Advance() {
  // Requires a character at pos_. A newline moves to the next line at column 1.
  if (text_[pos_] == '\n') {
    ++line_;
    col_ = 1;
  } else {
    ++col_;
  }
  ++pos_;
}

void JsLexer::Fail(const char* message, SourcePos at) const {
  throw ScriptError(Ascii(message), at);
}

bool JsLexer::IsIdentStart(char16_t c) const {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') return true;
  // With extendedCharset, any character from 0x80 up starts an identifier unless it is a wide
  // blank. Without it, only ASCII letters, _ and $ can start one.
  return options_.extendedCharset && c >= 0x80 && !IsWideBlank(c);
}

bool JsLexer::IsIdentPart(char16_t c) const {
  return IsIdentStart(c) || IsDigit(c);
}

bool JsLexer::SkipBlanksAndComments() {
  // The result tells Next whether a newline was crossed, including one inside a block comment. A
  // line comment stops before its newline, so the next pass counts it.
  bool newline = false;
  while (!AtEnd()) {
    char16_t c = Peek();
    if (c == '\n') {
      newline = true;
      Advance();
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || IsWideBlank(c)) {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      while (!AtEnd() && Peek() != '\n')
        Advance();
    } else if (c == '/' && Peek(1) == '*') {
      SourcePos start = Here();
      Advance();
      Advance();
      while (!(Peek() == '*' && Peek(1) == '/')) {
        if (AtEnd()) Fail("Unterminated comment", start);
        if (Peek() == '\n') newline = true;
        Advance();
      }
      Advance();
      Advance();
    } else {
      break;
    }
  }
  return newline;
}

Token JsLexer::Next() {
  Token t;
  t.newlineBefore = SkipBlanksAndComments();
  t.pos = Here();
  // At the end of the text the token keeps Token's default type, positioned at the end.
  if (AtEnd()) return t;
  char16_t c = Peek();
  if (IsIdentStart(c)) {
    t.type = TokenType::Identifier;
    while (!AtEnd() && IsIdentPart(Peek())) {
      t.text.push_back(Peek());
      Advance();
    }
    return t;
  }
  // A dot starts a number only when a digit follows, so .5 is a number and a.b is three tokens.
  if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
    ReadNumber(t);
    return t;
  }
  if (c == '"' || c == '\'' || (c == '#' && IsDigit(Peek(1)))) {
    ReadStringSequence(t);
    return t;
  }
  // The table is ordered longest first, so >>= matches as one token before >> or > can.
  for (const char16_t* p : kPuncts) {
    std::u16string_view punct(p);
    if (text_.substr(pos_, punct.size()) == punct) {
      t.type = TokenType::Punct;
      t.text = punct;
      for (size_t i = 0; i < punct.size(); ++i)
        Advance();
      return t;
    }
  }
  Fail("Unexpected character", t.pos);
}

void JsLexer::ReadNumber(Token& t) {
  t.type = TokenType::Number;
  std::string digits;
  // Hex literals are always whole and must fit int64, so 0x8000000000000000 fails as too large.
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    Advance();
    Advance();
    if (!IsHexDigit(Peek())) Fail("Invalid number", t.pos);
    uint64_t acc = 0;
    bool overflow = false;
    while (IsHexDigit(Peek())) {
      // If acc is above UINT64_MAX >> 4, multiplying by 16 would lose bits, so the overflow is
      // noted before the step.
      if (acc > (UINT64_MAX >> 4)) overflow = true;
      acc = acc * 16 + HexValue(Peek());
      Advance();
    }
    if (overflow || acc > static_cast<uint64_t>(INT64_MAX)) Fail("Number too large", t.pos);
    t.number = Value::FromInt64(static_cast<int64_t>(acc));
  } else {
    bool isFloat = false;
    while (IsDigit(Peek())) {
      digits.push_back(static_cast<char>(Peek()));
      Advance();
    }
    // A dot joins the number only when a digit follows, so 1.x lexes as 1, then a dot.
    if (Peek() == '.' && IsDigit(Peek(1))) {
      isFloat = true;
      digits.push_back('.');
      Advance();
      while (IsDigit(Peek())) {
        digits.push_back(static_cast<char>(Peek()));
        Advance();
      }
    }
    // An exponent is taken only with a digit after the e and its optional sign. Otherwise the e
    // stays unread and fails later as a letter right after the number.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      isFloat = true;
      digits.push_back('e');
      Advance();
      if (Peek() == '+' || Peek() == '-') {
        digits.push_back(static_cast<char>(Peek()));
        Advance();
      }
      while (IsDigit(Peek())) {
        digits.push_back(static_cast<char>(Peek()));
        Advance();
      }
    }
    if (digits.size() > 400) Fail("Number too long", t.pos);
    errno = 0;
    if (!isFloat) {
      long long v = std::strtoll(digits.c_str(), nullptr, 10);
      // A whole number past int64's range sets errno and is read again as a double, so
      // 9223372036854775808 becomes a Double.
      if (errno == 0) {
        t.number = Value::FromInt64(v);
      } else {
        isFloat = true;
      }
    }
    if (isFloat) {
      double d = std::strtod(digits.c_str(), nullptr);
      // Only overflow to infinity is an error; a value too small for a double still passes.
      if (std::isinf(d)) Fail("Number too large", t.pos);
      t.number = Value(d);
    }
  }
  // A letter, _ or $ right after the digits fails, so 3in and 1e are not split into two tokens.
  if (IsIdentStart(Peek())) Fail("Invalid number", t.pos);
}

// A string token is a run of quoted literals and #NNN character codes written without blanks
// between them: "a"#13#10"b" is one text. Template preparation relies on this form.
void JsLexer::ReadStringSequence(Token& t) {
  t.type = TokenType::String;
  for (;;) {
    char16_t c = Peek();
    if (c == '"' || c == '\'') {
      ReadQuoted(t.text);
    } else if (c == '#' && IsDigit(Peek(1))) {
      ReadCharCode(t.text);
    } else {
      break;
    }
  }
}

void JsLexer::ReadCharCode(std::u16string& out) {
  SourcePos start = Here();
  Advance();  // '#'
  // The caller has checked that a digit follows the #. The check inside the loop stops as soon as
  // the value passes 0x10FFFF, before it could wrap.
  uint32_t code = 0;
  while (IsDigit(Peek())) {
    code = code * 10 + (Peek() - '0');
    if (code > 0x10FFFF) Fail("Invalid character code", start);
    Advance();
  }
  // Codes above 0xFFFF become a surrogate pair, so #128512 gives 0xD83D and then 0xDE00.
  if (code >= 0x10000) {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
}

void JsLexer::ReadQuoted(std::u16string& out) {
  SourcePos start = Here();
  char16_t quote = Peek();
  Advance();
  for (;;) {
    // A raw newline makes the string unterminated, and the error is reported at the opening quote.
    if (AtEnd() || Peek() == '\n') Fail("Unterminated string", start);
    char16_t c = Peek();
    if (c == quote) {
      Advance();
      // A doubled quote stands for one, as in the other grammars: template output relies on it.
      if (AtEnd() || Peek() != quote) return;
      // For example 'it''s' reads as it's; the other quote kind needs no doubling.
      out.push_back(quote);
      Advance();
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      Advance();
      continue;
    }
    Advance();
    if (AtEnd()) Fail("Unterminated string", start);
    char16_t e = Peek();
    Advance();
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
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case '0':
        out.push_back('\0');
        break;
      case '\r':
        if (Peek() == '\n') Advance();
        break;
      case '\n':
        break;  // line continuation
      case 'x':
      case 'u': {
        int count = e == 'x' ? 2 : 4;
        uint32_t code = 0;
        for (int i = 0; i < count; ++i) {
          if (!IsHexDigit(Peek())) Fail("Invalid escape sequence", start);
          code = code * 16 + HexValue(Peek());
          Advance();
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

}  // namespace bv::script
