/*
 * Builds statement trees for the brace grammars on top of ExpressionParser, which supplies the
 * token cursor and the operator parsing driven by the tables here. ParseUnit calls ParseStatement
 * until the end. ParseStatement first offers the subclass hook ParseOwnStatement, then the shared
 * keywords, and otherwise reads an expression statement. Expressions enter at ParseAssignment,
 * which goes through ParseConditional and calls itself for right-hand sides, so assignment and ?:
 * group to the right. optionalSemicolons_ decides, in EndStatement, ParseDoWhile and
 * ParsePostfixOperator, where a line break may stand for a semicolon.
 */
#include "engine/brace_parser.h"

#include <algorithm>

namespace bv::script {

namespace {

using namespace ast;

// Priorities, loosest first.
enum Priority {
  // Each later entry binds one step tighter: kAdditive is 9, kMultiplicative 10 and kPrefix 11.
  kOr = 1,
  kAnd,
  kBitOr,
  kBitXor,
  kBitAnd,
  kEquality,
  kRelation,
  kShift,
  kAdditive,
  kMultiplicative,
  kPrefix,
};

// Equality operators of both kinds share kEquality, and all shift operators share kShift; && binds
// tighter than || and the bitwise operators tighter than both, as in C.
const InfixOperator kInfix[] = {
    LogicalInfix(u"||", false, kOr, LogicalOp::Or, false),
    LogicalInfix(u"&&", false, kAnd, LogicalOp::And, false),
    Infix(u"|", kBitOr, BinaryOp::BitOr),
    Infix(u"^", kBitXor, BinaryOp::BitXor),
    Infix(u"&", kBitAnd, BinaryOp::BitAnd),
    Infix(u"==", kEquality, BinaryOp::Eq),
    Infix(u"!=", kEquality, BinaryOp::Ne),
    Infix(u"===", kEquality, BinaryOp::StrictEq),
    Infix(u"!==", kEquality, BinaryOp::StrictNe),
    Infix(u"<", kRelation, BinaryOp::Lt),
    Infix(u"<=", kRelation, BinaryOp::Le),
    Infix(u">", kRelation, BinaryOp::Gt),
    Infix(u">=", kRelation, BinaryOp::Ge),
    Infix(u"<<", kShift, BinaryOp::Shl),
    Infix(u">>", kShift, BinaryOp::Shr),
    Infix(u">>>", kShift, BinaryOp::UShr),
    Infix(u"+", kAdditive, BinaryOp::Add),
    Infix(u"-", kAdditive, BinaryOp::Sub),
    Infix(u"*", kMultiplicative, BinaryOp::Mul),
    Infix(u"/", kMultiplicative, BinaryOp::Div),
    Infix(u"%", kMultiplicative, BinaryOp::Mod),
};

// "++" and "--" build increment and decrement nodes instead of a plain unary operation.
const PrefixOperator kPrefixes[] = {
    Prefix(u"-", false, kPrefix, UnaryOp::Negate),
    Prefix(u"+", false, kPrefix, UnaryOp::Plus),
    Prefix(u"!", false, kPrefix, UnaryOp::Not),
    Prefix(u"~", false, kPrefix, UnaryOp::BitNot),
    {u"++", false, kPrefix, PrefixOperator::Builds::Increment},
    {u"--", false, kPrefix, PrefixOperator::Builds::Decrement},
};

const char16_t* const kMemberAccess[] = {u".", u"->"};  // only the c lexer produces "->"

struct CompoundAssignment {
  const char16_t* punct;
  BinaryOp op;
};
// Each entry names the binary operation applied between target and value; a <<= 2 becomes an
// assignment marked compound with op Shl.
const CompoundAssignment kCompound[] = {
    {u"+=", BinaryOp::Add},   {u"-=", BinaryOp::Sub},    {u"*=", BinaryOp::Mul},
    {u"/=", BinaryOp::Div},   {u"%=", BinaryOp::Mod},    {u"&=", BinaryOp::BitAnd},
    {u"|=", BinaryOp::BitOr}, {u"^=", BinaryOp::BitXor}, {u"<<=", BinaryOp::Shl},
    {u">>=", BinaryOp::Shr},  {u">>>=", BinaryOp::UShr},
};

}  // namespace

// Only reserved words, literal words and array brackets vary by grammar; the operator tables are
// shared.
ExpressionGrammar BraceGrammar(std::span<const char16_t* const> reserved,
                               std::span<const LiteralWord> literals,
                               std::span<const Brackets> arrayLiterals) {
  return {.reserved = reserved,
          .infix = kInfix,
          .prefix = kPrefixes,
          .literals = literals,
          .memberAccess = kMemberAccess,
          .arrayLiterals = arrayLiterals,
          .hasNew = true,
          .infixOperandLevels = 1};
}

BraceParser::BraceParser(TokenList tokens, const ExpressionGrammar& grammar,
                         bool optionalSemicolons)
    : ExpressionParser(std::move(tokens), grammar), optionalSemicolons_(optionalSemicolons) {}

Unit BraceParser::ParseUnit() {
  Unit unit;
  while (!AtEnd())
    unit.body.push_back(ParseStatement());
  return unit;
}

bool BraceParser::SemicolonLeftOut() const {
  // A "}" or the end is only looked at, not consumed, so the enclosing block or unit still ends on
  // it.
  return optionalSemicolons_ && (IsPunct(u"}") || AtEnd() || Cur().newlineBefore);
}

void BraceParser::EndStatement() {
  if (AcceptPunct(u";") || SemicolonLeftOut()) return;
  Expected(u"';'");
}

StmtPtr BraceParser::ParseStatement() {
  DepthGuard guard(*this, Cur().pos);
  SourcePos pos = Cur().pos;
  if (IsPunct(u"{")) return ParseBlock();
  if (AcceptPunct(u";")) return std::make_unique<Stmt>(StmtKind::Empty, pos);
  if (Cur().type == TokenType::Identifier) {
    // The hook comes before the shared keywords, so declarations such as "int x;" are taken before
    // they could be read as expressions.
    if (StmtPtr s = ParseOwnStatement(pos)) return s;
    const std::u16string& w = Cur().text;
    if (w == u"if") return ParseIf();
    if (w == u"while") return ParseWhile();
    if (w == u"do") return ParseDoWhile();
    if (w == u"for") return ParseFor();
    if (w == u"switch") return ParseSwitch();
    if (w == u"try") return ParseTry();
    if (w == u"break" || w == u"continue") {
      auto s =
          std::make_unique<JumpStmt>(w == u"break" ? StmtKind::Break : StmtKind::Continue, pos);
      Advance();
      EndStatement();
      return s;
    }
    if (AcceptWord(u"return")) {
      auto s = std::make_unique<JumpStmt>(StmtKind::Return, pos);
      // With no value before a ";" or an implied one, js "return" followed by a line break returns
      // nothing, and the next line is its own statement.
      if (!IsPunct(u";") && !SemicolonLeftOut()) s->value = ParseExpression();
      EndStatement();
      return s;
    }
    if (AcceptWord(u"throw")) {
      auto s = std::make_unique<ThrowStmt>(pos, ParseExpression());
      EndStatement();
      return s;
    }
  }
  // Any other start, including identifiers that matched no keyword, is an expression statement.
  auto s = std::make_unique<ExprStmt>(pos, ParseExpression());
  EndStatement();
  return s;
}

std::unique_ptr<BlockStmt> BraceParser::ParseBlock() {
  auto block = std::make_unique<BlockStmt>(Cur().pos);
  ExpectPunct(u"{");
  while (!IsPunct(u"}")) {
    // Reaching the end before "}" is reported as a missing "}".
    if (AtEnd()) Expected(u"'}'");
    block->body.push_back(ParseStatement());
  }
  // Consumes the closing "}".
  Advance();
  return block;
}

ExprPtr BraceParser::ParseCondition() {
  ExpectPunct(u"(");
  ExprPtr e = ParseExpression();
  ExpectPunct(u")");
  return e;
}

StmtPtr BraceParser::ParseIf() {
  auto s = std::make_unique<IfStmt>(Cur().pos);
  Advance();
  s->cond = ParseCondition();
  s->then = ParseStatement();
  // A nested if reads its own else first, so an else belongs to the nearest if.
  if (AcceptWord(u"else")) s->otherwise = ParseStatement();
  return s;
}

StmtPtr BraceParser::ParseWhile() {
  auto s = std::make_unique<WhileStmt>(Cur().pos);
  Advance();
  s->cond = ParseCondition();
  s->body = ParseStatement();
  return s;
}

StmtPtr BraceParser::ParseDoWhile() {
  auto s = std::make_unique<DoWhileStmt>(Cur().pos);
  Advance();
  s->body = ParseStatement();
  ExpectWord(u"while");
  s->cond = ParseCondition();
  // In js, "do ... while (c)" needs no ";" even on the same line as what follows; c insists on
  // one.
  if (optionalSemicolons_) {
    AcceptPunct(u";");
  } else {
    EndStatement();
  }
  return s;
}

StmtPtr BraceParser::FinishFor(SourcePos pos, StmtPtr init) {
  auto s = std::make_unique<ForStmt>(pos);
  s->init = std::move(init);
  ExpectPunct(u";");
  // An empty condition or step is left null, as in for (;;).
  if (!IsPunct(u";")) s->cond = ParseExpression();
  ExpectPunct(u";");
  if (!IsPunct(u")")) s->step = ParseExpression();
  ExpectPunct(u")");
  s->body = ParseStatement();
  return s;
}

StmtPtr BraceParser::FinishFunction(std::unique_ptr<FunctionStmt> f) {
  if (!IsPunct(u")")) {
    do {
      Param p;
      ParseParameter(p);
      // A default value is an assignment expression; the "," after it separates parameters.
      if (AcceptPunct(u"=")) p.defaultValue = ParseAssignment();
      f->params.push_back(std::move(p));
    } while (AcceptPunct(u","));
  }
  ExpectPunct(u")");
  f->body = ParseBlock();
  return f;
}

StmtPtr BraceParser::ParseSwitch() {
  auto s = std::make_unique<SwitchStmt>(Cur().pos);
  Advance();
  s->subject = ParseCondition();
  ExpectPunct(u"{");
  bool sawDefault = false;
  // Cases are read until "}"; the closing brace is consumed by AcceptPunct.
  while (!AcceptPunct(u"}")) {
    SwitchCase c;
    c.pos = Cur().pos;
    if (AcceptWord(u"case")) {
      c.match = ParseCaseLabel();
    } else if (IsWord(u"default")) {
      if (sawDefault) Fail(u"Duplicate default in switch");
      sawDefault = true;
      Advance();
    } else {
      Expected(u"'case'");
    }
    ExpectPunct(u":");
    // A case's statements run until the next label or "}", so "case 1: case 2: x();" gives case 1
    // an empty body that falls through.
    while (!IsWord(u"case") && !IsWord(u"default") && !IsPunct(u"}")) {
      if (AtEnd()) Expected(u"'}'");
      c.body.push_back(ParseStatement());
    }
    s->cases.push_back(std::move(c));
  }
  return s;
}

StmtPtr BraceParser::ParseTry() {
  auto s = std::make_unique<TryStmt>(Cur().pos);
  Advance();
  s->body = ParseBlock();
  if (AcceptWord(u"catch")) ParseCatch(*s);
  if (AcceptWord(u"finally")) s->finalizer = ParseBlock();
  // A try needs at least one of catch or finally.
  if (!s->handler && !s->finalizer) Expected(u"'catch' or 'finally'");
  return s;
}

ExprPtr BraceParser::ParseAssignment() {
  DepthGuard guard(*this, Cur().pos);
  ExprPtr left = ParseConditional();
  // Only punctuation can be an assignment operator, so anything else ends the expression here.
  if (Cur().type != TokenType::Punct) return left;
  SourcePos pos = Cur().pos;
  const CompoundAssignment* compound = nullptr;
  if (!IsPunct(u"=")) {
    auto found = std::find_if(std::begin(kCompound), std::end(kCompound),
                              [this](const CompoundAssignment& c) { return IsPunct(c.punct); });
    // Punctuation that is neither "=" nor a compound operator leaves the left side as the whole
    // expression.
    if (found == std::end(kCompound)) return left;
    compound = found;
  }
  // The target is checked before the operator is consumed.
  CheckTarget(*left);
  Advance();
  // Recursion makes a = b = 1 read as a = (b = 1).
  ExprPtr value = ParseAssignment();
  // The node is one deeper than its deeper side; left depth 1 and value depth 3 give 4.
  int depth = std::max(left->depth, value->depth) + 1;
  auto a = std::make_unique<AssignExpr>(pos, std::move(left), std::move(value));
  if (compound) {
    a->compound = true;
    a->op = compound->op;
  }
  a->depth = depth;
  return a;
}

ExprPtr BraceParser::ParseConditional() {
  ExprPtr cond = ParseOperators(0, 1);  // the operators cost one level, as each operand does
  if (!IsPunct(u"?")) return cond;
  SourcePos pos = Cur().pos;
  Advance();
  // Both branches parse at assignment level, so a ? b : c ? d : e nests the second ?: in the
  // otherwise branch.
  ExprPtr then = ParseAssignment();
  ExpectPunct(u":");
  ExprPtr otherwise = ParseAssignment();
  int depth = std::max({cond->depth, then->depth, otherwise->depth}) + 1;
  auto e = std::make_unique<ConditionalExpr>(pos, std::move(cond), std::move(then),
                                             std::move(otherwise));
  e->depth = depth;
  return e;
}

ExprPtr BraceParser::ParseNameReference(SourcePos pos) {
  // A name in expression position must be an identifier token.
  return Name(pos, ExpectIdentifier());
}

bool BraceParser::ParsePostfixOperator(SourcePos pos, ExprPtr& e) {
  if (!IsPunct(u"++") && !IsPunct(u"--")) return false;
  if (optionalSemicolons_ && Cur().newlineBefore) return false;  // x \n ++y: two statements
  CheckTarget(*e);
  int delta = IsPunct(u"++") ? 1 : -1;
  Advance();
  int depth = Deeper(*e);
  e = std::make_unique<IncDecExpr>(pos, std::move(e), delta, false);
  e->depth = depth;
  return true;
}

}  // namespace bv::script
