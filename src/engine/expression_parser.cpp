/*
 * Turns a token list into expression trees for a grammar described by tables. ParseOperators
 * climbs over the infix operators by priority and hands each operand down to ParsePrefixed, which
 * applies the tight prefix operators to ParsePostfix; ParsePostfix wraps ParsePrimary in member,
 * index and call parts. Each node records a depth, and DepthGuard charges levels of the nesting
 * budget, so deeply nested input fails instead of recursing without bound. Parentheses, indexes
 * and arguments recurse through the grammar's own ParseExpression, and the virtual hooks are
 * defaults that a grammar may override.
 */
#include "engine/expression_parser.h"

#include <algorithm>

#include "engine/lexer_util.h"

namespace bv::script {

using namespace ast;

ExpressionParser::ExpressionParser(TokenList tokens, const ExpressionGrammar& grammar)
    : ParserBase(std::move(tokens), grammar.ignoreCase, grammar.reserved), grammar_(grammar) {
  // This value splits the prefix operators in two. Those above it are tight and apply to a single
  // term in ParsePrefixed. Those at or below it are loose and are taken only in ParseOperators.
  // With no infix operators it stays 0.
  for (const InfixOperator& op : grammar_.infix)
    tightestInfix_ = std::max(tightestInfix_, op.priority);
}

bool ExpressionParser::IsOperatorToken(const char16_t* token, bool isWord) const {
  return isWord ? IsWord(token) : IsPunct(token);
}

const InfixOperator* ExpressionParser::InfixAt() const {
  if (Cur().type != TokenType::Punct && Cur().type != TokenType::Identifier) return nullptr;
  // Table order decides: the first entry whose token is at the cursor wins.
  for (const InfixOperator& op : grammar_.infix) {
    if (IsOperatorToken(op.token, op.isWord)) return &op;
  }
  return nullptr;
}

const PrefixOperator* ExpressionParser::PrefixAt() const {
  if (Cur().type != TokenType::Punct && Cur().type != TokenType::Identifier) return nullptr;
  for (const PrefixOperator& op : grammar_.prefix) {
    if (IsOperatorToken(op.token, op.isWord)) return &op;
  }
  return nullptr;
}

// Precedence climbing: the left operand, then each operator that binds tighter than `limit`
// with a right operand of the operators that bind tighter than it.
ExprPtr ExpressionParser::ParseOperators(int limit, int levels) {
  DepthGuard guard(*this, Cur().pos, levels);
  ExprPtr left;
  const PrefixOperator* prefix = PrefixAt();
  // A loose prefix is taken only where an operand of its looseness may begin. With not at 3, = at
  // 4 and and at 2, "not a = b and c" reads not (a = b), then and c. In the operand of a tighter
  // operator it is not taken as an operator.
  if (prefix && prefix->priority <= tightestInfix_ && prefix->priority >= limit) {
    SourcePos pos = Cur().pos;
    Advance();
    left = BuildPrefix(*prefix, pos, ParseOperators(prefix->priority, 1));
  } else {
    left = ParsePrefixed();
  }
  const InfixOperator* previous = nullptr;
  for (;;) {
    const InfixOperator* op = InfixAt();
    // An equal priority also stops here. That makes every operator left-associative: in a - b - c,
    // the operand of the first "-" stops at the second, and this loop folds the result into (a -
    // b) - c.
    if (!op || op->priority <= limit) return left;
    SourcePos pos = Cur().pos;
    Advance();
    int operandLevels =
        op->builds == InfixOperator::Builds::Logical ? 0 : grammar_.infixOperandLevels;
    ExprPtr right = ParseOperators(op->priority, operandLevels);
    // The flag is true only when the same table entry repeats at this level. So a & b & c builds
    // Concat(a, b) and then Add(that, c).
    left = BuildInfix(*op, pos, std::move(left), std::move(right), previous == op);
    previous = op;
  }
}

ExprPtr ExpressionParser::BuildInfix(const InfixOperator& op, SourcePos pos, ExprPtr left,
                                     ExprPtr right, bool continuesChain) {
  switch (op.builds) {
    case InfixOperator::Builds::Binary:
      return Binary(pos, op.binary, std::move(left), std::move(right));
    case InfixOperator::Builds::Logical:
      return Logical(pos, op.logical, std::move(left), std::move(right), op.bitwiseOnNumbers);
    case InfixOperator::Builds::Concat:
      // In a & b & c only the first operand needs making text.
      return continuesChain ? Binary(pos, BinaryOp::Add, std::move(left), std::move(right))
                            : Concat(pos, std::move(left), std::move(right));
  }
  return left;
}

ExprPtr ExpressionParser::ParsePrefixed() {
  DepthGuard guard(*this, Cur().pos);
  SourcePos pos = Cur().pos;
  const PrefixOperator* prefix = PrefixAt();
  // Loose prefixes are handled only by ParseOperators. Here they fall through to a primary.
  if (!prefix || prefix->priority <= tightestInfix_) return ParsePostfix();
  if (prefix->builds == PrefixOperator::Builds::Refused) {
    // The error is raised before Advance, so it points at the operator itself.
    Fail(u"'" + std::u16string(prefix->token) + u"' is not supported");
  }
  Advance();
  return BuildPrefix(*prefix, pos, ParsePrefixed());
}

ExprPtr ExpressionParser::BuildPrefix(const PrefixOperator& op, SourcePos pos, ExprPtr operand) {
  if (op.builds == PrefixOperator::Builds::Unary) {
    ExprPtr e = Unary(pos, op.unary, std::move(operand));
    // Unary builds a UnaryExpr, which this cast relies on.
    if (op.bitwiseOnNumbers) static_cast<UnaryExpr&>(*e).bitwiseOnNumbers = true;
    return e;
  }
  // ++ and -- need an assignable operand. They sit one level deeper than it, and the last argument
  // marks the prefix form.
  CheckTarget(*operand);
  int depth = Deeper(*operand);
  int delta = op.builds == PrefixOperator::Builds::Increment ? 1 : -1;
  auto e = std::make_unique<IncDecExpr>(pos, std::move(operand), delta, true);
  e->depth = depth;
  return e;
}

ExprPtr ExpressionParser::ParsePostfix() {
  ExprPtr e = ParsePrimary();
  for (;;) {
    SourcePos pos = Cur().pos;
    if (std::any_of(grammar_.memberAccess.begin(), grammar_.memberAccess.end(),
                    [this](const char16_t* p) { return IsPunct(p); })) {
      Advance();
      if (Cur().type != TokenType::Identifier) Expected(u"Identifier");
      std::u16string member = Cur().text;
      Advance();
      if (e->kind == ExprKind::Name && EqualsAsciiNoCase(member, u"Message") &&
          IsCaught(static_cast<NameExpr&>(*e).name)) {
        continue;  // E.Message of a handler's exception: the message text it holds
      }
      int depth = Deeper(*e);
      e = std::make_unique<MemberExpr>(pos, std::move(e), member);
      e->depth = depth;
    } else if (AcceptPunct(u"[")) {
      e = ParseIndexSuffix(pos, std::move(e));
    } else if (IsPunct(u"(")) {
      e = ParseCallSuffix(pos, std::move(e));
    } else if (!ParsePostfixOperator(pos, e)) {
      break;
    }
    // Every suffix deepens e, so a long chain such as a.b.c... or f(x)[i] is refused here once it
    // passes kMaxNesting.
    if (e->depth > kMaxNesting) Fail(u"Nesting too deep");
  }
  return e;
}

ExprPtr ExpressionParser::ParseIndexSuffix(SourcePos pos, ExprPtr e) {
  ExprPtr index = ParseExpression();
  ExpectPunct(u"]");
  int depth = std::max(Deeper(*e), Deeper(*index));
  e = std::make_unique<IndexExpr>(pos, std::move(e), std::move(index));
  e->depth = depth;
  return e;
}

ExprPtr ExpressionParser::ParseCallSuffix(SourcePos, ExprPtr e) {
  // A call result cannot be called again: in f()(), the callee of the second call is a Call and
  // fails here.
  if (e->kind != ExprKind::Name && e->kind != ExprKind::Member) {
    Fail(u"Only functions and methods can be called");
  }
  Advance();
  int depth = Deeper(*e);
  // The call takes the callee's position, not the position of "(".
  auto call = std::make_unique<CallExpr>(e->pos, std::move(e));
  call->args = ParseArgs(u")", depth);
  call->depth = depth;
  return call;
}

bool ExpressionParser::ParsePostfixOperator(SourcePos, ExprPtr&) {
  return false;
}

ExprPtr ExpressionParser::ParsePrimary() {
  SourcePos pos = Cur().pos;
  switch (Cur().type) {
    case TokenType::Number:
    case TokenType::String:
      return TakeLiteral();
    case TokenType::Identifier:
      // Literal words are tried before new and before names, so a literal word never parses as a
      // name.
      for (const LiteralWord& w : grammar_.literals) {
        if (!AcceptWord(w.word)) continue;
        switch (w.is) {
          case LiteralWord::Is::True:
            return Literal(pos, Value(true));
          case LiteralWord::Is::False:
            return Literal(pos, Value(false));
          case LiteralWord::Is::Null:
            return Literal(pos, Value::NullValue());
          case LiteralWord::Is::Empty:
            return Literal(pos, Value());
          case LiteralWord::Is::Text:
            return Literal(pos, Value(w.text));
        }
      }
      // Without hasNew, "new" goes on as an ordinary name.
      if (grammar_.hasNew && AcceptWord(u"new")) return ParseNew(pos);
      return ParseNameReference(pos);
    case TokenType::Punct:
      if (AcceptPunct(u"(")) return ParseParenthesized(pos);
      // A grammar's own punctuation terms are tried before its array brackets.
      if (ExprPtr own = ParseOwnPrimary(pos)) return own;
      for (const Brackets& b : grammar_.arrayLiterals) {
        if (!AcceptPunct(b.open)) continue;
        auto array = std::make_unique<ArrayLiteralExpr>(pos);
        // An array's depth starts at 1 and grows to that of its deepest item.
        int depth = 1;
        array->items = ParseArgs(b.close, depth);
        array->depth = depth;
        return array;
      }
      break;
    case TokenType::End:
      break;
  }
  Expected(u"Expression");
}

ExprPtr ExpressionParser::ParseOwnPrimary(SourcePos) {
  return nullptr;
}

ExprPtr ExpressionParser::ParseParenthesized(SourcePos) {
  ExprPtr inner = ParseExpression();
  ExpectPunct(u")");
  return inner;
}

ExprPtr ExpressionParser::ParseNameReference(SourcePos pos) {
  // A reserved word where a term should begin, such as "then", is reported as a missing
  // expression.
  if (IsReserved(Cur().text)) Expected(u"Expression");
  std::u16string name = Cur().text;
  Advance();
  // When CaughtAlias maps the name, the node carries the mapped name instead of the written one.
  if (const std::u16string* hidden = CaughtAlias(name)) return Name(pos, *hidden);
  return Name(pos, name);
}

std::vector<ExprPtr> ExpressionParser::ParseArgs(const char16_t* close, int& depth) {
  std::vector<ExprPtr> args;
  // A close at the cursor gives an empty list. A trailing comma, as in f(a,), sends
  // ParseExpression to the close token, which fails there.
  if (!IsPunct(close)) {
    do {
      args.push_back(ParseExpression());
      depth = std::max(depth, Deeper(*args.back()));
    } while (AcceptPunct(u","));
  }
  ExpectPunct(close);
  return args;
}

ExprPtr ExpressionParser::ParseNew(SourcePos pos) {
  auto e = std::make_unique<NewExpr>(pos, ExpectIdentifier());
  int depth = 1;
  if (AcceptPunct(u"(")) e->args = ParseArgs(u")", depth);
  // One level above the deepest argument. Without parentheses, "new T" gets a depth of 2.
  e->depth = depth + 1;
  return e;
}

}  // namespace bv::script
