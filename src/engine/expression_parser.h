// The expression parser of all four grammars. Operators come from the grammar's tables and are
// parsed by precedence climbing: a priority number per operator instead of one function per
// level. Below them sit prefix operators, then postfix parts (members, indexes, calls) and
// primaries, with hooks where the grammars differ.
#pragma once

#include <span>
#include <vector>

#include "engine/parser_base.h"

namespace bv::script {

// A binary operator. Higher priorities bind tighter; every operator is left-associative.
struct InfixOperator {
  enum class Builds { Binary, Logical, Concat };
  const char16_t* token;
  bool isWord;  // "div", "and": a word of the grammar rather than punctuation
  int priority;
  Builds builds;
  ast::BinaryOp binary = ast::BinaryOp::Add;
  ast::LogicalOp logical = ast::LogicalOp::And;
  bool bitwiseOnNumbers = false;  // Logical: and/or/xor of pascal and basic
};

constexpr InfixOperator Infix(const char16_t* punct, int priority, ast::BinaryOp op) {
  return {punct, false, priority, InfixOperator::Builds::Binary, op};
}
constexpr InfixOperator InfixWord(const char16_t* word, int priority, ast::BinaryOp op) {
  return {word, true, priority, InfixOperator::Builds::Binary, op};
}
constexpr InfixOperator LogicalInfix(const char16_t* token, bool isWord, int priority,
                                     ast::LogicalOp op, bool bitwiseOnNumbers) {
  return {token, isWord, priority, InfixOperator::Builds::Logical, {}, op, bitwiseOnNumbers};
}

// A prefix operator. Its operand holds the operators that bind tighter than it does, so one
// above every infix priority ("-", "not" in pascal) takes a single term, while basic's "not"
// takes a whole comparison. It is only read where such a term or comparison may begin.
struct PrefixOperator {
  enum class Builds { Unary, Increment, Decrement, Refused /* an error naming the operator */ };
  const char16_t* token;
  bool isWord;
  int priority;
  Builds builds;
  ast::UnaryOp unary = ast::UnaryOp::Plus;
  bool bitwiseOnNumbers = false;
};

constexpr PrefixOperator Prefix(const char16_t* token, bool isWord, int priority, ast::UnaryOp op,
                                bool bitwiseOnNumbers = false) {
  return {token, isWord, priority, PrefixOperator::Builds::Unary, op, bitwiseOnNumbers};
}

// A word that stands for a value: true, nil, vbCrLf ...
struct LiteralWord {
  enum class Is { True, False, Null, Empty, Text };
  const char16_t* word;
  Is is;
  const char16_t* text = nullptr;  // Text
};

struct Brackets {
  const char16_t* open;
  const char16_t* close;
};

inline constexpr const char16_t* kDot[] = {u"."};
inline constexpr Brackets kSquareBrackets[] = {{u"[", u"]"}};

// What one grammar's words and expressions are made of.
struct ExpressionGrammar {
  bool ignoreCase = false;  // pascal, basic: words compare ignoring ASCII case
  std::span<const char16_t* const> reserved;
  std::span<const InfixOperator> infix;
  std::span<const PrefixOperator> prefix;
  std::span<const LiteralWord> literals;
  std::span<const char16_t* const> memberAccess = kDot;       // c adds "->"
  std::span<const Brackets> arrayLiterals = kSquareBrackets;  // [1, 2]; c adds {1, 2}
  bool hasNew = false;                                        // new TClass(args)
  // How much of the nesting budget (kMaxNesting) the right operand of a non-logical infix
  // operator costs: one in js and c, none in pascal and basic, which charge a whole expression
  // instead. Changing it moves the depth at which the grammar refuses deeply nested input.
  int infixOperandLevels = 0;
};

class ExpressionParser : public ParserBase {
 protected:
  ExpressionParser(TokenList tokens, const ExpressionGrammar& grammar);

  // The grammar's whole expression: what parentheses, arguments and indexes hold.
  virtual ast::ExprPtr ParseExpression() = 0;

  // Operators binding tighter than `limit` (0 takes all) over prefixed terms; `levels` is what
  // this descent costs of the nesting budget.
  ast::ExprPtr ParseOperators(int limit, int levels);
  // A term with its tight prefix operators: -x, not x, ++x.
  ast::ExprPtr ParsePrefixed();
  // A primary followed by members, indexes, calls and the grammar's postfix operators.
  ast::ExprPtr ParsePostfix();
  // A literal, a name, new TClass(...), (expression) or an array literal.
  ast::ExprPtr ParsePrimary();

  // --- hooks
  // After "[": the index part of a[i]; one index by default.
  virtual ast::ExprPtr ParseIndexSuffix(SourcePos pos, ast::ExprPtr e);
  // At "(" after e: a call by default.
  virtual ast::ExprPtr ParseCallSuffix(SourcePos pos, ast::ExprPtr e);
  // A postfix operator such as x++ at the cursor; false when there is none.
  virtual bool ParsePostfixOperator(SourcePos pos, ast::ExprPtr& e);
  // An identifier that is not a literal word.
  virtual ast::ExprPtr ParseNameReference(SourcePos pos);
  // After "(" where a term begins: the expression and its ")".
  virtual ast::ExprPtr ParseParenthesized(SourcePos pos);
  // A term of punctuation only this grammar has; null when there is none at the cursor.
  virtual ast::ExprPtr ParseOwnPrimary(SourcePos pos);

  // Expressions separated by "," up to `close` (consumed); depth grows to the deepest one's.
  std::vector<ast::ExprPtr> ParseArgs(const char16_t* close, int& depth);
  // After "new": TClass or TClass(args).
  ast::ExprPtr ParseNew(SourcePos pos);

  // The infix operator at the cursor, or null.
  const InfixOperator* InfixAt() const;

 private:
  const PrefixOperator* PrefixAt() const;
  bool IsOperatorToken(const char16_t* token, bool isWord) const;
  ast::ExprPtr BuildInfix(const InfixOperator& op, SourcePos pos, ast::ExprPtr left,
                          ast::ExprPtr right, bool continuesChain);
  ast::ExprPtr BuildPrefix(const PrefixOperator& op, SourcePos pos, ast::ExprPtr operand);

  const ExpressionGrammar& grammar_;
  int tightestInfix_ = 0;  // priority of the tightest infix operator
};

}  // namespace bv::script
