/*
 * Splits text at a separator. When ParseRegexLiteral accepts the separator as an expression, the
 * regex engine's SplitSubject gives the pieces; otherwise a literal scan does. SplitLines breaks
 * text at line ends.
 */
#include "text/split.h"

#include <memory>

#include "text/regex_literal.h"
#include "text/regexp.h"

namespace bv {

namespace {

TArrStr SplitPlain(UStringView source, UStringView splitStr) {
  TArrStr pieces;
  // An empty separator would be found at every position, so the source comes back as one piece.
  if (splitStr.empty()) {
    pieces.emplace_back(source);
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    size_t at = source.find(splitStr, start);
    if (at == UStringView::npos) break;
    pieces.emplace_back(source.substr(start, at - start));
    start = at + splitStr.size();
  }
  // The text after the last separator is always kept, even when empty: "a||b||" split at "||"
  // gives "a", "b" and "".
  pieces.emplace_back(source.substr(start));
  return pieces;
}

}  // namespace

TArrStr split(UStringView source, UStringView splitStr, TRegExp* reg) {
  UString expression(splitStr);
  int options = 0;
  if (!ParseRegexLiteral(expression, options)) return SplitPlain(source, splitStr);
  std::unique_ptr<TRegExp> own;
  if (!reg) {
    own = std::make_unique<TRegExp>();
    reg = own.get();
  }
  try {
    // A caller's engine is left holding these options, this expression and this subject.
    reg->SetOptions(options == 0 ? kRegDefaultOptions : options);
    reg->SetRegEx(expression);
    reg->SetSubject(source);
    return reg->SplitSubject();
  } catch (const RegexError&) {
    return TArrStr{UString(source)};  // a bad expression separates nothing
  }
}

std::vector<UString> SplitLines(UStringView text) {
  std::vector<UString> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // A CR directly followed by LF ends one line, not two.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace bv
