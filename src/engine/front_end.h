// A front end turns the source text of one grammar into the shared syntax tree. Each grammar is
// a lexer plus a parser; all of them feed the same compiler and runtime.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ast.h"

namespace bv::script {

struct ParseOptions {
  uint16_t unit = 0;            // written into every position
  bool extendedCharset = true;  // identifiers may contain non-ASCII letters
};

// How deep statements and expressions may nest. Deeper input is refused with a compile error
// instead of exhausting the stack; long flat chains ("a" + "b" + ... of a template) do not count.
inline constexpr int kMaxNesting = 500;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual std::u16string_view Name() const = 0;
  // Throws ScriptError with a position on a syntax error.
  virtual ast::Unit Parse(std::u16string_view text, const ParseOptions& options) const = 0;
};

// The front end of a grammar name ("js", ...), compared ignoring case; null when unknown.
const FrontEnd* FindFrontEnd(std::u16string_view language);

const FrontEnd& JsFrontEnd();
const FrontEnd& PascalFrontEnd();
const FrontEnd& CFrontEnd();
const FrontEnd& BasicFrontEnd();

}  // namespace bv::script
