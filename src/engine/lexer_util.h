// Character reading shared by the four lexers: positions, identifiers, numbers, comments, quoted
// strings and the #NNN character codes that every grammar accepts next to its string literals
// (template preparation writes line breaks as "..."+#13#10"...").
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/ascii_text.h"
#include "engine/front_end.h"
#include "engine/token.h"
#include "engine/value.h"

namespace bv::script {

bool IsWideBlankChar(char16_t c);

// Where the grammars' characters differ.
struct ReaderRules {
  bool dollarInIdentifiers = false;  // js: "$" is a letter
  bool hexCharCodes = true;          // #$0D next to #13; js takes decimal codes only
};

// How a quoted piece of a string literal reads. In every grammar a doubled quote stands for one
// (template preparation writes quotes so); the brace grammars add backslash escapes.
struct QuoteRules {
  bool backslashEscapes = false;   // \n, \xNN, \uNNNN, \" ... (c, js)
  bool controlLetters = false;     // \b \f \v (js); elsewhere the letter itself
  bool lineContinuation = false;   // a backslash before a line break joins the lines (js)
  bool carriageReturnEnds = true;  // a raw CR ends the line, so the string is unterminated
};

class SourceReader {
 public:
  SourceReader(std::u16string_view text, const ParseOptions& options, ReaderRules rules = {})
      : text_(text), options_(options), rules_(rules) {}

  char16_t Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : u'\0';
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
    ++pos_;
  }
  SourcePos Here() const { return {line_, col_, options_.unit}; }
  bool StartsWith(std::u16string_view s) const { return text_.substr(pos_, s.size()) == s; }
  [[noreturn]] void Fail(const char* message, SourcePos at) const;

  bool IsIdentStart(char16_t c) const;
  bool IsIdentPart(char16_t c) const { return IsIdentStart(c) || IsAsciiDigit(c); }
  bool IsBlank(char16_t c) const {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || IsWideBlankChar(c);
  }
  std::u16string ReadIdentifier();
  bool AtCharCode() const {
    return Peek() == '#' && (IsAsciiDigit(Peek(1)) ||
                             (rules_.hexCharCodes && Peek(1) == '$' && IsAsciiHexDigit(Peek(2))));
  }
  // Blanks, line ends, // and /* */ comments; returns whether a line break was crossed.
  bool SkipBlanksAndSlashComments();

  // --- whole tokens, read into t from the cursor
  void TakeIdentifier(Token& t);
  // Hexadecimal digits after a prefix of prefixLength characters ("0x", "$", "&H").
  void TakeHexNumber(Token& t, size_t prefixLength);
  // Digits with an optional fraction and exponent; "1..5" stays an integer followed by "..".
  void TakeDecimalNumber(Token& t);
  // One string literal: quoted pieces (opened by any of `quotes`) and character codes written
  // without blanks between them, as 'a'#13#10'b'. Template preparation relies on it.
  void TakeString(Token& t, std::u16string_view quotes, const QuoteRules& rules);
  // The first of `puncts` (longest first) at the cursor; an error when none is there.
  void TakePunct(Token& t, std::span<const char16_t* const> puncts);
  // The escape after a backslash (already read) of a literal that began at `start`.
  void ReadEscape(std::u16string& out, const QuoteRules& rules, SourcePos start);

 private:
  Value ReadHex(SourcePos start);
  Value ReadDecimal(SourcePos start);
  // A quoted piece opened by the quote at the cursor.
  void ReadQuoted(std::u16string& out, const QuoteRules& rules);
  uint32_t ReadEscapeHex(int digits, SourcePos start);
  // '#' followed by decimal digits or '$' and hexadecimal digits.
  void ReadCharCode(std::u16string& out);

  std::u16string_view text_;
  ParseOptions options_;
  ReaderRules rules_;
  size_t pos_ = 0;
  int32_t line_ = 1;
  int32_t col_ = 1;
};

}  // namespace bv::script
