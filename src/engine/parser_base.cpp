/*
 * Shared machinery for the grammar parsers. It provides a cursor that either walks a fully lexed
 * token list or keeps one slot refilled from a TokenSource. Nesting is limited twice: DepthGuard
 * counts it during descent, and each builder stores a depth on the node it makes. Builders compute
 * that depth from their children and throw "Nesting too deep" past kMaxNesting, so children must
 * arrive with their depth already set. BuildCase and BuildCountedFor wrap their lowering in a
 * block whose hidden temporaries come from NewTemp. A derived parser pushes and pops caught_
 * entries around each handler it parses, and IsCaught and CaughtAlias read that stack.
 */
#include "engine/parser_base.h"

#include <algorithm>

#include "engine/lexer_util.h"

namespace bv::script {

using namespace ast;

// With a TokenSource the list collapses to one token that Advance overwrites in place, so at_
// stays 0. Without one, the list is made to end in a default-constructed Token, the same value the
// pascal lexer pushes as its End token, because Ahead and Advance treat the last entry as the
// place they stop.
ParserBase::ParserBase(TokenList tokens, bool ignoreCase, std::span<const char16_t* const> reserved)
    : tokens_(std::move(tokens.tokens)),
      source_(std::move(tokens.source)),
      ignoreCase_(ignoreCase),
      reserved_(reserved) {
  if (source_) {
    tokens_.assign(1, source_->Next());
  } else if (tokens_.empty() || tokens_.back().type != TokenType::End) {
    tokens_.emplace_back();
  }
}

// The check comes before the increment, so a throw leaves depth_ untouched and no destructor runs
// to undo it. With depth_ at kMaxNesting - 2 and levels 3, the sum exceeds the limit and the
// constructor throws at pos.
ParserBase::DepthGuard::DepthGuard(ParserBase& p, SourcePos pos, int levels)
    : p_(p), levels_(levels) {
  if (p_.depth_ + levels > kMaxNesting) throw ScriptError(u"Nesting too deep", pos);
  p_.depth_ += levels;
}

// Under ignoreCase only ASCII letters are folded, so non-ASCII letters must still match exactly.
bool ParserBase::IsSameWord(const std::u16string& word, const char16_t* w) const {
  if (!ignoreCase_) return word[0] == w[0] && word == w;
  return AsciiLowerChar(word[0]) == AsciiLowerChar(w[0]) && EqualsAsciiNoCase(word, w);
}

// Linear scan over the grammar's reserved list, using the same case rule as every other word test.
bool ParserBase::IsReserved(const std::u16string& word) const {
  return std::any_of(reserved_.begin(), reserved_.end(),
                     [&](const char16_t* r) { return IsSameWord(word, r); });
}

bool ParserBase::IsWordToken(const Token& t, const char16_t* w) const {
  return t.type == TokenType::Identifier && IsSameWord(t.text, w);
}

// True when the current token is an identifier equal to any of the words; an empty list gives
// false.
bool ParserBase::IsAnyWord(std::initializer_list<const char16_t*> words) const {
  return std::any_of(words.begin(), words.end(), [this](const char16_t* w) { return IsWord(w); });
}

// Consumes the token only on a match, so a failed Accept leaves the cursor in place for the next
// alternative to test.
bool ParserBase::AcceptPunct(const char16_t* p) {
  if (!IsPunct(p)) return false;
  Advance();
  return true;
}

bool ParserBase::AcceptWord(const char16_t* w) {
  if (!IsWord(w)) return false;
  Advance();
  return true;
}

// The message quotes the punctuation: ExpectPunct(u";") at the end of input reports "';' expected
// but end of text found".
void ParserBase::ExpectPunct(const char16_t* p) {
  if (!AcceptPunct(p)) Expected((u"'" + std::u16string(p) + u"'").c_str());
}

void ParserBase::ExpectWord(const char16_t* w) {
  if (!AcceptWord(w)) Expected((u"'" + std::u16string(w) + u"'").c_str());
}

// Reserved words are rejected because IsIdentifier excludes them, so a keyword in a name position
// raises "Identifier expected".
std::u16string ParserBase::ExpectIdentifier() {
  if (!IsIdentifier()) Expected(u"Identifier");
  std::u16string name = Cur().text;
  Advance();
  return name;
}

// The first part only needs to be an identifier token, reserved or not. Every later part goes
// through ExpectIdentifier and replaces the name, so Unit.TType yields TType.
std::u16string ParserBase::TakeTypeName() {
  if (Cur().type != TokenType::Identifier) Expected(u"Type");
  std::u16string name = Cur().text;
  Advance();
  while (AcceptPunct(u"."))
    name = ExpectIdentifier();
  return name;
}

void ParserBase::Fail(const std::u16string& message) const {
  throw ScriptError(message, Cur().pos);
}

// End, string and number tokens are described by kind rather than text. A newline punctuation
// token would otherwise print as a quoted line break, so it is renamed afterwards.
void ParserBase::Expected(const char16_t* what) const {
  const Token& t = Cur();
  std::u16string found = t.type == TokenType::End      ? u"end of text"
                         : t.type == TokenType::String ? u"string"
                         : t.type == TokenType::Number ? u"number"
                                                       : u"'" + t.text + u"'";
  if (t.type == TokenType::Punct && t.text == u"\n") found = u"end of line";
  Fail(std::u16string(what) + u" expected but " + found + u" found");
}

// If every leaf has depth d, a+b has depth d+1 and (a+b)+c stays at d+1, while a+(b+c) reaches
// d+2. Only right nesting spends the budget.
ExprPtr ParserBase::Binary(SourcePos pos, BinaryOp op, ExprPtr l, ExprPtr r) {
  // The left spine of a chain is compiled without recursion, so only the right side counts.
  int depth = std::max(l->depth, Deeper(*r));
  if (depth > kMaxNesting) throw ScriptError(u"Nesting too deep", pos);
  auto e = std::make_unique<BinaryExpr>(pos, op, std::move(l), std::move(r));
  e->depth = depth;
  return e;
}

// Unlike Binary, both operands count, so each further and/or in a chain adds a level.
// bitwiseOnNumbers is only stored on the node.
ExprPtr ParserBase::Logical(SourcePos pos, LogicalOp op, ExprPtr l, ExprPtr r,
                            bool bitwiseOnNumbers) {
  int depth = std::max(Deeper(*l), Deeper(*r));
  if (depth > kMaxNesting) throw ScriptError(u"Nesting too deep", pos);
  auto e = std::make_unique<LogicalExpr>(pos, op, std::move(l), std::move(r));
  e->bitwiseOnNumbers = bitwiseOnNumbers;
  e->depth = depth;
  return e;
}

// The folded literal node is reused with its position moved to the operator. INT64_MIN is left
// unfolded because negating it overflows int64.
ExprPtr ParserBase::Unary(SourcePos pos, UnaryOp op, ExprPtr operand) {
  // Fold a negative literal so that -2147483648 stays an Integer.
  if (op == UnaryOp::Negate && operand->kind == ExprKind::Literal) {
    auto& lit = static_cast<LiteralExpr&>(*operand);
    if (lit.value.IsIntegral() && lit.value.RawInt64() != INT64_MIN) {
      lit.value = Value::FromInt64(-lit.value.RawInt64());
      lit.pos = pos;
      return operand;
    }
    // A Double literal is folded the same way; any other literal kind falls through to a
    // UnaryExpr.
    if (lit.value.kind() == Kind::Double) {
      lit.value = Value(-lit.value.RawDouble());
      lit.pos = pos;
      return operand;
    }
  }
  // A non-literal operand gets a UnaryExpr one level deeper than itself.
  int depth = Deeper(*operand);
  if (depth > kMaxNesting) throw ScriptError(u"Nesting too deep", pos);
  auto e = std::make_unique<UnaryExpr>(pos, op, std::move(operand));
  e->depth = depth;
  return e;
}

// Unless the left side is already a string literal, it is prefixed with an empty-string literal.
// So 1 & 2 builds ('' + 1) + 2, and the first Add always has text on its left. Each Binary call
// checks the nesting budget.
ExprPtr ParserBase::Concat(SourcePos pos, ExprPtr left, ExprPtr right) {
  bool leftIsText =
      left->kind == ExprKind::Literal && static_cast<LiteralExpr&>(*left).value.IsString();
  if (!leftIsText) left = Binary(pos, BinaryOp::Add, Literal(pos, Value(u"")), std::move(left));
  return Binary(pos, BinaryOp::Add, std::move(left), std::move(right));
}

ExprPtr ParserBase::Name(SourcePos pos, const std::u16string& name) {
  return std::make_unique<NameExpr>(pos, name);
}

ExprPtr ParserBase::Literal(SourcePos pos, Value v) {
  return std::make_unique<LiteralExpr>(pos, std::move(v));
}

// The cursor must be on a number or string token. A Number uses its parsed value; any other
// token's text becomes a string value.
ExprPtr ParserBase::TakeLiteral() {
  const Token& t = Cur();
  ExprPtr e = Literal(t.pos, t.type == TokenType::Number ? t.number : Value(t.text));
  Advance();
  return e;
}

// Only a string token is accepted as the unit name; the ImportStmt takes the statement's position,
// not the string's.
StmtPtr ParserBase::TakeImport(SourcePos pos) {
  if (Cur().type != TokenType::String) Expected(u"Unit name");
  auto s = std::make_unique<ImportStmt>(pos, Cur().text);
  Advance();
  return s;
}

// The statement's depth is one over the deeper of target and value. The append rewrite needs a
// plain-name target and an Add value whose left operand is the same name, compared ignoring ASCII
// case whatever the grammar's case rule. So s := s + x becomes a compound assignment of x to s,
// while s := x + s is left alone.
StmtPtr ParserBase::Assign(SourcePos pos, ExprPtr target, ExprPtr value) {
  int depth = std::max(target->depth, value->depth) + 1;
  // s := s + x appends in place, as s += x does, instead of copying s each time.
  bool appends = false;
  if (target->kind == ExprKind::Name && value->kind == ExprKind::Binary) {
    auto& sum = static_cast<BinaryExpr&>(*value);
    appends = sum.op == BinaryOp::Add && sum.left->kind == ExprKind::Name &&
              EqualsAsciiNoCase(static_cast<NameExpr&>(*sum.left).name,
                                static_cast<NameExpr&>(*target).name);
    if (appends) value = std::move(sum.right);
  }
  auto a = std::make_unique<AssignExpr>(pos, std::move(target), std::move(value));
  a->compound = appends;
  a->depth = depth;
  return std::make_unique<ExprStmt>(pos, std::move(a));
}

// A declaration of a single name; init may be null.
StmtPtr ParserBase::Declare(SourcePos pos, const std::u16string& name, ExprPtr init) {
  auto v = std::make_unique<VarStmt>(pos);
  VarDecl d;
  d.pos = pos;
  d.name = name;
  d.init = std::move(init);
  v->vars.push_back(std::move(d));
  return v;
}

// Depth starts at 2 and only rises when an argument's own depth is 2 or more, to one over the
// deepest argument.
ExprPtr ParserBase::Call(SourcePos pos, const std::u16string& name, std::vector<ExprPtr> args) {
  auto call = std::make_unique<CallExpr>(pos, Name(pos, name));
  int depth = 2;
  for (auto& a : args)
    depth = std::max(depth, Deeper(*a));
  call->args = std::move(args);
  call->depth = depth;
  return call;
}

StmtPtr ParserBase::BlockOf(SourcePos pos, StmtPtr first, std::vector<StmtPtr> others) {
  auto block = std::make_unique<BlockStmt>(pos);
  block->body.push_back(std::move(first));
  for (auto& s : others)
    block->body.push_back(std::move(s));
  return block;
}

// Builds name[last] := Empty through Assign. The IndexExpr is not made by a builder, so its depth
// is set here to one over the index.
StmtPtr ParserBase::GrowArray(SourcePos pos, const std::u16string& name, ExprPtr last) {
  auto index = std::make_unique<IndexExpr>(pos, Name(pos, name), std::move(last));
  index->depth = index->index->depth + 1;
  return Assign(pos, std::move(index), Literal(pos, Value()));
}

// Only names, member accesses and index expressions can be assigned; anything else throws at the
// expression's own position.
void ParserBase::CheckTarget(const Expr& e) const {
  if (e.kind != ExprKind::Name && e.kind != ExprKind::Member && e.kind != ExprKind::Index) {
    throw ScriptError(u"Left side cannot be assigned to", e.pos);
  }
}

// Exact, case-sensitive match against every enclosing handler's hidden name.
bool ParserBase::IsCaught(const std::u16string& name) const {
  return std::any_of(caught_.begin(), caught_.end(),
                     [&](const Caught& c) { return c.hidden == name; });
}

// Walks from the innermost handler outward, so an inner alias shadows an outer one with the same
// name; handlers with no alias are skipped. The returned pointer points into caught_ and is
// invalidated by any push or pop.
const std::u16string* ParserBase::CaughtAlias(const std::u16string& name) const {
  for (auto c = caught_.rbegin(); c != caught_.rend(); ++c) {
    if (!c->alias.empty() && EqualsAsciiNoCase(c->alias, name)) return &c->hidden;
  }
  return nullptr;
}

// The leading space means no identifier token can spell the name. temps_ is pre-incremented per
// parser: the first call NewTemp(u"case") yields " case1", and a following NewTemp(u"last") yields
// " last2".
std::u16string ParserBase::NewTemp(const char16_t* what) {
  return u" " + std::u16string(what) + FormatTempNumber(++temps_);
}

// Digits come out least significant first and are prepended, so 205 is built as 5, then 05, then
// 205. The do-while still emits "0" for zero.
std::u16string ParserBase::FormatTempNumber(int n) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>('0' + n % 10));
    n /= 10;
  } while (n > 0);
  return digits;
}

// Type names match ignoring ASCII case. Any name not listed, including variants, classes and user
// types, gives nullptr, which a declaration stores as no initializer.
ExprPtr ParserBase::TypedDefault(SourcePos pos, std::u16string_view type) {
  static const char16_t* const kIntegers[] = {
      u"integer",  u"int",      u"longint", u"int64", u"byte",     u"word", u"cardinal",
      u"smallint", u"shortint", u"long",    u"short", u"longword", u"uint", u"dword",
  };
  static const char16_t* const kFloats[] = {u"double", u"real",     u"extended", u"single",
                                            u"float",  u"currency", u"tdatetime"};
  static const char16_t* const kTexts[] = {u"string",        u"ansistring", u"widestring",
                                           u"unicodestring", u"char",       u"widechar"};
  for (const char16_t* t : kIntegers) {
    if (EqualsAsciiNoCase(type, t)) return Literal(pos, Value(0));
  }
  for (const char16_t* t : kFloats) {
    if (EqualsAsciiNoCase(type, t)) return Literal(pos, Value(0.0));
  }
  for (const char16_t* t : kTexts) {
    if (EqualsAsciiNoCase(type, t)) return Literal(pos, Value(std::u16string()));
  }
  if (EqualsAsciiNoCase(type, u"boolean") || EqualsAsciiNoCase(type, u"bool"))
    return Literal(pos, Value(false));
  if (EqualsAsciiNoCase(type, u"array")) return std::make_unique<ArrayLiteralExpr>(pos);
  return nullptr;
}

// Each arm nests one IfStmt inside the previous arm's otherwise, so the arm count is capped at
// kMaxNesting. The subject is declared into a temporary first and evaluated once. Arms are walked
// last to first so the chain ends in otherwise: arms 1: A and 2..5: B become if t = 1 then A else
// if (t >= 2 and t <= 5) then B else otherwise.
StmtPtr ParserBase::BuildCase(SourcePos pos, ExprPtr subject, std::vector<CaseArm> arms,
                              StmtPtr otherwise) {
  if (arms.size() > static_cast<size_t>(kMaxNesting)) {
    throw ScriptError(u"Too many case branches", pos);
  }
  auto block = std::make_unique<BlockStmt>(pos);
  std::u16string temp = NewTemp(u"case");
  block->body.push_back(Declare(pos, temp, std::move(subject)));
  StmtPtr chain = std::move(otherwise);
  for (auto arm = arms.rbegin(); arm != arms.rend(); ++arm) {
    ExprPtr cond;
    // Labels of one arm are joined with Or from left to right, each test reading the temporary
    // rather than the subject.
    for (auto& label : arm->labels) {
      SourcePos lp = label.value->pos;
      ExprPtr test;
      switch (label.kind) {
        case CaseLabel::Kind::Equal:
          test = Binary(lp, BinaryOp::Eq, Name(lp, temp), std::move(label.value));
          break;
        case CaseLabel::Kind::Compare:
          test = Binary(lp, label.compare, Name(lp, temp), std::move(label.value));
          break;
        case CaseLabel::Kind::Range:
          test = Logical(lp, LogicalOp::And,
                         Binary(lp, BinaryOp::Ge, Name(lp, temp), std::move(label.value)),
                         Binary(lp, BinaryOp::Le, Name(lp, temp), std::move(label.upper)), false);
          break;
      }
      cond = cond ? Logical(lp, LogicalOp::Or, std::move(cond), std::move(test), false)
                  : std::move(test);
    }
    auto s = std::make_unique<IfStmt>(arm->pos);
    s->cond = std::move(cond);
    // An arm without a body gets an empty block, so then is never null.
    s->then = arm->body ? std::move(arm->body) : std::make_unique<BlockStmt>(arm->pos);
    s->otherwise = std::move(chain);
    chain = std::move(s);
  }
  // chain is null only with no arms and no otherwise; the block then holds just the temporary, and
  // the subject is still evaluated.
  if (chain) block->body.push_back(std::move(chain));
  return block;
}

// Lowers a counted loop into a block: temporaries for last and step, the assignment of first to
// the variable, then a ForStmt. Evaluation order is therefore last, then step, then first. For i
// := 1 to n this gives var " last1" = n; i := 1; and a loop testing i <= " last1" with i
// incremented after each pass.
StmtPtr ParserBase::BuildCountedFor(SourcePos pos, const std::u16string& var, SourcePos varPos,
                                    ExprPtr first, ExprPtr last, ExprPtr step, StmtPtr body) {
  auto block = std::make_unique<BlockStmt>(pos);
  // Literals stay inline. Any other expression is stored once in a temporary declared ahead of the
  // loop and replaced by a reference to it.
  auto kept = [&](ExprPtr e, const char16_t* what) -> ExprPtr {
    if (e->kind == ExprKind::Literal) return e;
    std::u16string temp = NewTemp(what);
    SourcePos p = e->pos;
    block->body.push_back(Declare(p, temp, std::move(e)));
    return Name(p, temp);
  };
  ExprPtr lastValue = kept(std::move(last), u"last");
  // Without a step the loop counts up. A literal step fixes the sign, with zero counting as
  // upward; a non-literal step leaves direction at 0.
  int direction = 1;
  if (step) {
    step = kept(std::move(step), u"step");
    direction = 0;
    if (step->kind == ExprKind::Literal) {
      const Value& v = static_cast<LiteralExpr&>(*step).value;
      if (v.IsIntegral()) direction = v.RawInt64() < 0 ? -1 : 1;
      if (v.kind() == Kind::Double) direction = v.RawDouble() < 0 ? -1 : 1;
    }
  }
  block->body.push_back(Assign(varPos, Name(varPos, var), std::move(first)));
  auto loop = std::make_unique<ForStmt>(pos);
  // Builds a fresh comparison on each call, because the run-time branch below needs two separate
  // copies of the bound.
  auto bound = [&](BinaryOp op) {
    return Binary(varPos, op, Name(varPos, var),
                  lastValue->kind == ExprKind::Literal
                      ? Literal(varPos, static_cast<LiteralExpr&>(*lastValue).value)
                      : Name(varPos, static_cast<NameExpr&>(*lastValue).name));
  };
  if (direction > 0) {
    loop->cond = bound(BinaryOp::Le);
  } else if (direction < 0) {
    loop->cond = bound(BinaryOp::Ge);
  } else {
    auto& stepName = static_cast<NameExpr&>(*step).name;
    ExprPtr upward =
        Binary(varPos, BinaryOp::Ge, Name(varPos, stepName), Literal(varPos, Value(0)));
    loop->cond = std::make_unique<ConditionalExpr>(varPos, std::move(upward), bound(BinaryOp::Le),
                                                   bound(BinaryOp::Ge));
    loop->cond->depth = 3;
  }
  // No step increments by one. An Integer literal of 1 or -1 becomes an IncDec by that amount.
  // Every other step, including Int64 or Double literals, becomes var += step.
  if (!step) {
    loop->step = std::make_unique<IncDecExpr>(varPos, Name(varPos, var), 1, true);
  } else if (step->kind == ExprKind::Literal && static_cast<LiteralExpr&>(*step).value.IsInt() &&
             (static_cast<LiteralExpr&>(*step).value.RawInt() == 1 ||
              static_cast<LiteralExpr&>(*step).value.RawInt() == -1)) {
    loop->step = std::make_unique<IncDecExpr>(
        varPos, Name(varPos, var), static_cast<LiteralExpr&>(*step).value.RawInt(), true);
  } else {
    auto a = std::make_unique<AssignExpr>(varPos, Name(varPos, var), std::move(step));
    a->compound = true;
    a->op = BinaryOp::Add;
    loop->step = std::move(a);
  }
  loop->step->depth = 2;
  loop->body = std::move(body);
  block->body.push_back(std::move(loop));
  return block;
}

}  // namespace bv::script
