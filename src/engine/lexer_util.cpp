/*
 * Implements SourceReader's character-level reading: a cursor over UTF-16 text that counts lines
 * and columns, skips blanks and comments, and reads identifiers, numbers, punctuators and string
 * literals into a Token. Each error throws ScriptError at a source position, usually where the
 * token or literal began. Grammar differences come from the reader's ReaderRules and from the
 * QuoteRules passed with each literal. The Take methods fill one token from the cursor;
 * ReadQuoted, ReadEscape and ReadCharCode append to the token's text, so adjacent pieces join into
 * one string.
 */
#include "engine/lexer_util.h"

#include <cmath>
#include <cstdlib>

#include "base/decimal.h"

namespace bv::script {

// No-break space, byte order mark, ideographic space, the U+2000 to U+200B spaces and the line and
// paragraph separators; they count as blanks but, unlike '\n', never as a line break.
bool IsWideBlankChar(char16_t c) {
  return c == 0xA0 || c == 0xFEFF || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029;
}

void SourceReader::Fail(const char* message, SourcePos at) const {
  throw ScriptError(Ascii(message), at);
}

bool SourceReader::IsIdentStart(char16_t c) const {
  if (IsAsciiLetter(c) || c == '_') return true;
  if (c == '$') return rules_.dollarInIdentifiers;
  // With extendedCharset any character from 0x80 up starts an identifier, except the wide blanks,
  // which still separate tokens.
  return options_.extendedCharset && c >= 0x80 && !IsWideBlankChar(c);
}

std::u16string SourceReader::ReadIdentifier() {
  size_t start = pos_;
  while (!AtEnd() && IsIdentPart(Peek()))
    Advance();
  return std::u16string(text_.substr(start, pos_ - start));
}

bool SourceReader::SkipBlanksAndSlashComments() {
  bool newline = false;
  while (!AtEnd()) {
    const char16_t c = Peek();
    // Only '\n' is a line break; '\r' is skipped as a blank, so CRLF counts once.
    if (c == '\n') {
      newline = true;
      Advance();
    } else if (IsBlank(c)) {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      // The '\n' that ends a line comment is left for the next pass of the loop, which records the
      // line break.
      while (!AtEnd() && Peek() != '\n')
        Advance();
    } else if (c == '/' && Peek(1) == '*') {
      const SourcePos start = Here();
      Advance();
      Advance();
      while (!StartsWith(u"*/")) {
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

void SourceReader::TakeIdentifier(Token& t) {
  t.type = TokenType::Identifier;
  t.text = ReadIdentifier();
}

void SourceReader::TakeHexNumber(Token& t, size_t prefixLength) {
  for (size_t i = 0; i < prefixLength; ++i)
    Advance();
  t.type = TokenType::Number;
  t.number = ReadHex(t.pos);
}

void SourceReader::TakeDecimalNumber(Token& t) {
  t.type = TokenType::Number;
  t.number = ReadDecimal(t.pos);
}

void SourceReader::TakeString(Token& t, std::u16string_view quotes, const QuoteRules& rules) {
  t.type = TokenType::String;
  for (;;) {
    // Pieces follow each other with no blanks between; 'a'#13#10'b' yields the four characters a,
    // CR, LF, b. The loop ends at the first character that is neither an opening quote nor a
    // character code.
    if (!AtEnd() && quotes.find(Peek()) != std::u16string_view::npos) {
      ReadQuoted(t.text, rules);
    } else if (AtCharCode()) {
      ReadCharCode(t.text);
    } else {
      return;
    }
  }
}

void SourceReader::TakePunct(Token& t, std::span<const char16_t* const> puncts) {
  for (const char16_t* p : puncts) {
    // The first-character test is only a quick filter; StartsWith checks the whole punctuator, and
    // the first match wins, which is why the list must put longer ones first.
    if (p[0] != Peek()) continue;
    const std::u16string_view punct(p);
    if (!StartsWith(punct)) continue;
    t.type = TokenType::Punct;
    t.text = punct;
    for (size_t i = 0; i < punct.size(); ++i)
      Advance();
    return;
  }
  Fail("Unexpected character", t.pos);
}

Value SourceReader::ReadHex(SourcePos start) {
  if (!IsAsciiHexDigit(Peek())) Fail("Invalid number", start);
  uint64_t acc = 0;
  while (IsAsciiHexDigit(Peek())) {
    // Checked before the multiply: above UINT64_MAX >> 4, one more hex digit would lose high bits.
    // The total must then also fit int64.
    if (acc > (UINT64_MAX >> 4)) Fail("Number too large", start);
    char16_t c = Peek();
    acc = acc * 16 + (IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    Advance();
  }
  if (acc > static_cast<uint64_t>(INT64_MAX)) Fail("Number too large", start);
  // A letter or digit right after the digits, as in "0x1g", makes the number invalid.
  if (IsIdentPart(Peek())) Fail("Invalid number", start);
  return Value::FromInt64(static_cast<int64_t>(acc));
}

Value SourceReader::ReadDecimal(SourcePos start) {
  std::string digits;
  bool isFloat = false;
  auto take = [&] {
    digits.push_back(static_cast<char>(Peek()));
    Advance();
  };
  while (IsAsciiDigit(Peek()))
    take();
  // The dot belongs to the number only when a digit follows, so "1..5" reads as 1 and then "..".
  if (Peek() == '.' && IsAsciiDigit(Peek(1))) {
    isFloat = true;
    take();
    while (IsAsciiDigit(Peek()))
      take();
  }
  // "e" is an exponent only when digits (optionally signed) follow; "1e" stops at 1 and then fails
  // on the identifier check below.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsAsciiDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsAsciiDigit(Peek(2))))) {
    isFloat = true;
    take();
    if (Peek() == '+' || Peek() == '-') take();
    while (IsAsciiDigit(Peek()))
      take();
  }
  // More than 400 collected characters are rejected before any conversion.
  if (digits.size() > 400) Fail("Number too long", start);
  if (IsIdentStart(Peek())) Fail("Invalid number", start);
  int64_t whole = 0;
  // Text with no fraction or exponent becomes an int64 if ReadInteger accepts it; everything else
  // goes through strtod as a double.
  if (!isFloat && ReadInteger(digits, whole)) return Value::FromInt64(whole);
  double d = std::strtod(digits.c_str(), nullptr);
  // A literal like 1e400 converts to infinity and is rejected.
  if (std::isinf(d)) Fail("Number too large", start);
  return Value(d);
}

void SourceReader::ReadQuoted(std::u16string& out, const QuoteRules& rules) {
  const SourcePos start = Here();
  const char16_t quote = Peek();
  Advance();
  for (;;) {
    // A raw '\n' always ends the line, and '\r' does so only when carriageReturnEnds is set, so a
    // literal cannot span lines.
    if (AtEnd() || Peek() == '\n' || (Peek() == '\r' && rules.carriageReturnEnds)) {
      Fail("Unterminated string", start);
    }
    const char16_t c = Peek();
    Advance();
    if (c == quote) {
      // Two quotes in a row stand for one: 'it''s' yields it's.
      if (Peek() != quote) return;
      Advance();
      out.push_back(c);
    } else if (c == '\\' && rules.backslashEscapes) {
      ReadEscape(out, rules, start);
    } else {
      out.push_back(c);
    }
  }
}

void SourceReader::ReadEscape(std::u16string& out, const QuoteRules& rules, SourcePos start) {
  if (AtEnd()) Fail("Unterminated string", start);
  const char16_t e = Peek();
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
    case '0':
      out.push_back('\0');
      break;
    case 'b':
      // Without controlLetters, \b, \f and \v yield the letter itself.
      out.push_back(rules.controlLetters ? u'\b' : e);
      break;
    case 'f':
      out.push_back(rules.controlLetters ? u'\f' : e);
      break;
    case 'v':
      out.push_back(rules.controlLetters ? u'\v' : e);
      break;
    case '\r':
    case '\n':
      // With lineContinuation the backslash and the break vanish, and CRLF is taken as one break;
      // without it the break character is kept in the string.
      if (!rules.lineContinuation) {
        out.push_back(e);
      } else if (e == '\r' && Peek() == '\n') {
        Advance();
      }
      break;
    case 'x':
      out.push_back(static_cast<char16_t>(ReadEscapeHex(2, start)));
      break;
    case 'u':
      out.push_back(static_cast<char16_t>(ReadEscapeHex(4, start)));
      break;
    default:
      // Any other escaped character stands for itself, so \" gives " and \q gives q.
      out.push_back(e);
      break;
  }
}

uint32_t SourceReader::ReadEscapeHex(int digits, SourcePos start) {
  uint32_t code = 0;
  for (int i = 0; i < digits; ++i) {
    const char16_t h = Peek();
    if (!IsAsciiHexDigit(h)) Fail("Invalid escape sequence", start);
    code = code * 16 + (IsAsciiDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
    Advance();
  }
  return code;
}

void SourceReader::ReadCharCode(std::u16string& out) {
  SourcePos start = Here();
  Advance();  // '#'
  uint32_t code = 0;
  // '#$' starts hex digits only when the grammar allows hex codes; otherwise '#' must be followed
  // by decimal digits.
  bool hex = rules_.hexCharCodes && Peek() == '$';
  if (hex) Advance();
  if (!(hex ? IsAsciiHexDigit(Peek()) : IsAsciiDigit(Peek())))
    Fail("Invalid character code", start);
  while (hex ? IsAsciiHexDigit(Peek()) : IsAsciiDigit(Peek())) {
    char16_t c = Peek();
    uint32_t digit = IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    code = code * (hex ? 16 : 10) + digit;
    // Checked after each digit, so a long run fails as soon as it passes 0x10FFFF.
    if (code > 0x10FFFF) Fail("Invalid character code", start);
    Advance();
  }
  // Codes above 0xFFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving 0xD800 +
  // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  if (code >= 0x10000) {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
}

}  // namespace bv::script
