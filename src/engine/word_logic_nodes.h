// "and", "or", "xor" and "not" as pascal and basic mean them: bitwise on numbers, logical on
// everything else (with the short cut for "and"/"or" once the left operand decides).
#pragma once

#include "engine/ast.h"
#include "engine/runtime.h"

namespace bv::script {

ExprNodePtr MakeWordLogical(SourcePos pos, ast::LogicalOp op, ExprNodePtr left, ExprNodePtr right);
ExprNodePtr MakeWordNot(SourcePos pos, ExprNodePtr operand);

}  // namespace bv::script
