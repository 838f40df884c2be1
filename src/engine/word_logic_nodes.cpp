/*
 * Evaluates the word operators And, Or, Xor and Not, which work on both numbers and truth values.
 * When the left operand, or Not's operand, is a number, the operation is bitwise through BitAnd,
 * BitOr, BitXor or BitNot, and both sides are evaluated. Otherwise it is logical, and And and Or
 * skip the right side once the left one decides. MakeWordLogical and MakeWordNot build the nodes.
 */
#include "engine/word_logic_nodes.h"

#include "engine/convert.h"
#include "engine/operators.h"

namespace bv::script {

namespace {

class WordLogicalNode final : public ExprNode {
 public:
  WordLogicalNode(SourcePos p, ast::LogicalOp op, ExprNodePtr l, ExprNodePtr r)
      : ExprNode(p), op_(op), left_(std::move(l)), right_(std::move(r)) {}

  Value Eval(Ctx& c) override {
    Value left = left_->Eval(c);
    // Only the left operand's kind picks the mode: 6 And 3 goes to BitAnd, while True And 3 is
    // logical.
    if (left.IsNumber()) {
      Value right = right_->Eval(c);
      switch (op_) {
        case ast::LogicalOp::And:
          return BitAnd(left, right);
        case ast::LogicalOp::Or:
          return BitOr(left, right);
        case ast::LogicalOp::Xor:
          return BitXor(left, right);
      }
    }
    bool l = ToBool(left);
    switch (op_) {
      case ast::LogicalOp::And:
        // && and || skip right_->Truth when l already decides the result; Xor always evaluates the
        // right side.
        return Value(l && right_->Truth(c));
      case ast::LogicalOp::Or:
        return Value(l || right_->Truth(c));
      case ast::LogicalOp::Xor:
        return Value(l != right_->Truth(c));
    }
    // Reached only for an op outside the three cases.
    return Value();
  }

 private:
  ast::LogicalOp op_;
  ExprNodePtr left_, right_;
};

class WordNotNode final : public ExprNode {
 public:
  WordNotNode(SourcePos p, ExprNodePtr e) : ExprNode(p), operand_(std::move(e)) {}
  Value Eval(Ctx& c) override {
    Value v = operand_->Eval(c);
    if (v.IsNumber()) return BitNot(v);
    return Value(!ToBool(v));
  }

 private:
  ExprNodePtr operand_;
};

}  // namespace

ExprNodePtr MakeWordLogical(SourcePos pos, ast::LogicalOp op, ExprNodePtr left, ExprNodePtr right) {
  return std::make_unique<WordLogicalNode>(pos, op, std::move(left), std::move(right));
}

ExprNodePtr MakeWordNot(SourcePos pos, ExprNodePtr operand) {
  return std::make_unique<WordNotNode>(pos, std::move(operand));
}

}  // namespace bv::script
