// Declaration texts of host functions, methods and constructors, as the host writes them:
//   "function  httpget(AUrl:variant;CharSet:string='CHECK';const SaveFile:string=''):string;"
// The parser is lenient in the ways the registered texts need: doubled blanks, a missing ";",
// a missing result type, a parameter with a default and no type, an empty parameter group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace bv::script {

struct ParamDecl {
  std::u16string name;
  std::u16string type;  // as written, blanks collapsed; "" means variant
  bool byRef = false;   // "var" or "out"
  bool isConst = false;
  bool hasDefault = false;
  Value defaultValue;
};

struct Declaration {
  enum class Kind { Function, Procedure, Constructor };
  Kind kind = Kind::Function;
  std::u16string name;
  std::vector<ParamDecl> params;
  std::u16string resultType;  // "" when none is written

  size_t RequiredCount() const;
};

// Throws ScriptError ("Invalid declaration: ...") when the text cannot be read.
Declaration ParseDeclaration(std::u16string_view text);

}  // namespace bv::script
