// What the js grammar has built in: Math, parseInt, parseFloat, isNaN, Number, String,
// String.fromCharCode and typeof. The compiler uses one only where neither the script nor its
// host declares the name, so a host's own function of that name wins.
#pragma once

#include <string_view>
#include <vector>

#include "engine/runtime.h"

namespace bv::script {

using BuiltinFunction = Value (*)(Ctx& c, std::vector<Value>& args);

// By upper-case name: "PARSEINT", "MATH.FLOOR", ...; null when there is none.
BuiltinFunction FindJsBuiltin(std::u16string_view upperName);
// "MATH.PI", "MATH.E"; null when there is none.
const Value* FindJsBuiltinConstant(std::u16string_view upperName);

// typeof's answer for a value.
Value TypeOfValue(const Value& v);

class BuiltinCallNode final : public ExprNode {
 public:
  BuiltinCallNode(SourcePos p, BuiltinFunction fn, std::vector<ExprNodePtr> args)
      : ExprNode(p), fn_(fn), args_(std::move(args)) {}
  Value Eval(Ctx& c) override;

 private:
  BuiltinFunction fn_;
  std::vector<ExprNodePtr> args_;
};

}  // namespace bv::script
