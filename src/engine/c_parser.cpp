// Recursive-descent parser of the c grammar. Declarations start with a type word (int, double,
// string, bool, variant, ...) or with two names in a row ("TInfo info"); a type, a name and "("
// begin a function. Types only give a declared variable its starting value.
#include <algorithm>

#include "engine/c_lexer.h"
#include "engine/front_end.h"
#include "engine/lexer_util.h"
#include "engine/parser_base.h"

namespace bv::script {

namespace {

using namespace ast;

const char16_t* const kTypes[] = {
    u"int",     u"long", u"short", u"double", u"float", u"string",   u"bool",   u"boolean",
    u"variant", u"char", u"void",  u"var",    u"auto",  u"unsigned", u"signed",
};

const char16_t* const kReserved[] = {
    u"if",    u"else",     u"for",    u"while", u"do",      u"switch",  u"case",     u"default",
    u"break", u"continue", u"return", u"try",   u"catch",   u"finally", u"throw",    u"new",
    u"true",  u"false",    u"null",   u"NULL",  u"nullptr", u"const",   u"#include",
};

struct BinaryInfo {
  const char16_t* punct;
  int prec;
  BinaryOp op;
};

const BinaryInfo kBinary[] = {
    {u"|", 3, BinaryOp::BitOr}, {u"^", 4, BinaryOp::BitXor}, {u"&", 5, BinaryOp::BitAnd},
    {u"==", 6, BinaryOp::Eq},   {u"!=", 6, BinaryOp::Ne},    {u"<", 7, BinaryOp::Lt},
    {u"<=", 7, BinaryOp::Le},   {u">", 7, BinaryOp::Gt},     {u">=", 7, BinaryOp::Ge},
    {u"<<", 8, BinaryOp::Shl},  {u">>", 8, BinaryOp::Shr},   {u"+", 9, BinaryOp::Add},
    {u"-", 9, BinaryOp::Sub},   {u"*", 10, BinaryOp::Mul},   {u"/", 10, BinaryOp::Div},
    {u"%", 10, BinaryOp::Mod},
};

const std::pair<const char16_t*, BinaryOp> kCompound[] = {
    {u"+=", BinaryOp::Add},   {u"-=", BinaryOp::Sub},    {u"*=", BinaryOp::Mul},
    {u"/=", BinaryOp::Div},   {u"%=", BinaryOp::Mod},    {u"&=", BinaryOp::BitAnd},
    {u"|=", BinaryOp::BitOr}, {u"^=", BinaryOp::BitXor}, {u"<<=", BinaryOp::Shl},
    {u">>=", BinaryOp::Shr},
};

class CParser final : public ParserBase {
 public:
  explicit CParser(std::vector<Token> tokens) : ParserBase(std::move(tokens), false) {}

  Unit ParseUnit() {
    Unit unit;
    while (!AtEnd())
      unit.body.push_back(ParseStatement());
    return unit;
  }

 private:
  bool IsReserved(const std::u16string& word) const override {
    for (const char16_t* r : kReserved) {
      if (word == r) return true;
    }
    return IsTypeWord(word);
  }
  static bool IsTypeWord(const std::u16string& word) {
    for (const char16_t* t : kTypes) {
      if (word == t) return true;
    }
    return false;
  }

  // At a declaration: [const] type-word ...  or  Name Name
  bool AtDeclaration() const {
    size_t i = 0;
    if (IsWordToken(Ahead(0), u"const")) i = 1;
    const Token& t = Ahead(i);
    if (t.type != TokenType::Identifier) return false;
    if (IsTypeWord(t.text)) return true;
    const Token& next = Ahead(i + 1);
    return !IsReserved(t.text) && next.type == TokenType::Identifier && !IsReserved(next.text);
  }

  // "unsigned int", "long long": the last word names the type.
  std::u16string ParseType() {
    AcceptWord(u"const");
    std::u16string type = Cur().text;
    Advance();
    while (Cur().type == TokenType::Identifier && IsTypeWord(Cur().text)) {
      type = Cur().text;
      Advance();
    }
    while (AcceptPunct(u"*") || AcceptPunct(u"&")) {
    }
    return type;
  }

  void EndStatement() { ExpectPunct(u";"); }

  // --- statements
  StmtPtr ParseStatement() {
    DepthGuard guard(*this, Cur().pos);
    SourcePos pos = Cur().pos;
    if (IsPunct(u"{")) return ParseBlock();
    if (AcceptPunct(u";")) return std::make_unique<Stmt>(StmtKind::Empty, pos);
    if (Cur().type == TokenType::Identifier) {
      if (AtDeclaration()) return ParseDeclaration();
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
        if (!IsPunct(u";")) s->value = ParseExpression();
        EndStatement();
        return s;
      }
      if (AcceptWord(u"throw")) {
        if (IsPunct(u";")) {
          if (catches_.empty()) Fail(u"'throw' without an exception outside 'catch'");
          Advance();
          return std::make_unique<ThrowStmt>(pos, Name(pos, catches_.back()));
        }
        auto s = std::make_unique<ThrowStmt>(pos, ParseExpression());
        EndStatement();
        return s;
      }
      if (AcceptWord(u"#include")) {
        if (Cur().type != TokenType::String) Expected(u"Unit name");
        auto s = std::make_unique<ImportStmt>(pos, Cur().text);
        Advance();
        return s;
      }
    }
    auto s = std::make_unique<ExprStmt>(pos, ParseExpression());
    EndStatement();
    return s;
  }

  std::unique_ptr<BlockStmt> ParseBlock() {
    auto block = std::make_unique<BlockStmt>(Cur().pos);
    ExpectPunct(u"{");
    while (!IsPunct(u"}")) {
      if (AtEnd()) Expected(u"'}'");
      block->body.push_back(ParseStatement());
    }
    Advance();
    return block;
  }

  // int a = 1, b[10], c;   or   int f(int x, string &y = "d") { ... }
  StmtPtr ParseDeclaration() {
    SourcePos pos = Cur().pos;
    bool isConst = IsWord(u"const");
    std::u16string type = ParseType();
    if (IsIdentifier() && IsPunctToken(Ahead(1), u"(")) return ParseFunction(pos, type);
    StmtPtr s = ParseVariables(pos, type, isConst);
    EndStatement();
    return s;
  }

  StmtPtr ParseVariables(SourcePos pos, const std::u16string& type, bool isConst) {
    auto block = std::make_unique<BlockStmt>(pos);
    auto decl = std::make_unique<VarStmt>(pos);
    decl->isConst = isConst;
    std::vector<StmtPtr> sizing;
    do {
      VarDecl d;
      d.pos = Cur().pos;
      d.name = ExpectIdentifier();
      if (AcceptPunct(u"[")) {
        d.init = std::make_unique<ArrayLiteralExpr>(d.pos);
        if (!IsPunct(u"]")) {
          // int a[n] holds the indexes 0..n-1
          ExprPtr size = ParseExpression();
          SourcePos p = size->pos;
          auto index = std::make_unique<IndexExpr>(
              d.pos, Name(d.pos, d.name),
              Binary(p, BinaryOp::Sub, std::move(size), Literal(p, Value(1))));
          index->depth = index->index->depth + 1;
          sizing.push_back(Assign(d.pos, std::move(index), Literal(d.pos, Value())));
        }
        ExpectPunct(u"]");
      }
      if (AcceptPunct(u"=")) {
        d.init = ParseAssignment();
        if (!sizing.empty() && d.init->kind == ExprKind::ArrayLiteral) sizing.pop_back();
      } else if (!d.init) {
        d.init = TypedDefault(d.pos, type);
      }
      if (isConst && !d.init) Expected(u"'='");
      decl->vars.push_back(std::move(d));
    } while (AcceptPunct(u","));
    if (sizing.empty()) return decl;
    block->body.push_back(std::move(decl));
    for (auto& s : sizing)
      block->body.push_back(std::move(s));
    return block;
  }

  StmtPtr ParseFunction(SourcePos pos, const std::u16string& type) {
    auto f = std::make_unique<FunctionStmt>(pos);
    f->isProcedure = type == u"void";
    f->name = ExpectIdentifier();
    ExpectPunct(u"(");
    if (IsWord(u"void") && IsPunctToken(Ahead(1), u")")) Advance();
    if (!IsPunct(u")")) {
      do {
        Param p;
        if (AtDeclaration()) ParseTypeKeepingRef(p);
        if (AcceptPunct(u"&")) p.byRef = true;
        p.name = ExpectIdentifier();
        if (AcceptPunct(u"[")) ExpectPunct(u"]");
        if (AcceptPunct(u"=")) p.defaultValue = ParseAssignment();
        f->params.push_back(std::move(p));
      } while (AcceptPunct(u","));
    }
    ExpectPunct(u")");
    f->body = ParseBlock();
    return f;
  }

  // The type of a parameter; a "&" after it makes a reference (var) parameter.
  void ParseTypeKeepingRef(Param& p) {
    AcceptWord(u"const");
    Advance();
    while (Cur().type == TokenType::Identifier && IsTypeWord(Cur().text))
      Advance();
    while (IsPunct(u"*") || IsPunct(u"&")) {
      if (IsPunct(u"&")) p.byRef = true;
      Advance();
    }
  }

  ExprPtr ParseCondition() {
    ExpectPunct(u"(");
    ExprPtr e = ParseExpression();
    ExpectPunct(u")");
    return e;
  }

  StmtPtr ParseIf() {
    auto s = std::make_unique<IfStmt>(Cur().pos);
    Advance();
    s->cond = ParseCondition();
    s->then = ParseStatement();
    if (AcceptWord(u"else")) s->otherwise = ParseStatement();
    return s;
  }

  StmtPtr ParseWhile() {
    auto s = std::make_unique<WhileStmt>(Cur().pos);
    Advance();
    s->cond = ParseCondition();
    s->body = ParseStatement();
    return s;
  }

  StmtPtr ParseDoWhile() {
    auto s = std::make_unique<DoWhileStmt>(Cur().pos);
    Advance();
    s->body = ParseStatement();
    ExpectWord(u"while");
    s->cond = ParseCondition();
    EndStatement();
    return s;
  }

  StmtPtr ParseFor() {
    auto s = std::make_unique<ForStmt>(Cur().pos);
    Advance();
    ExpectPunct(u"(");
    if (!IsPunct(u";")) {
      SourcePos p = Cur().pos;
      if (AtDeclaration()) {
        bool isConst = IsWord(u"const");
        std::u16string type = ParseType();
        s->init = ParseVariables(p, type, isConst);
      } else {
        s->init = std::make_unique<ExprStmt>(p, ParseExpression());
      }
    }
    ExpectPunct(u";");
    if (!IsPunct(u";")) s->cond = ParseExpression();
    ExpectPunct(u";");
    if (!IsPunct(u")")) s->step = ParseExpression();
    ExpectPunct(u")");
    s->body = ParseStatement();
    return s;
  }

  StmtPtr ParseSwitch() {
    auto s = std::make_unique<SwitchStmt>(Cur().pos);
    Advance();
    s->subject = ParseCondition();
    s->fallThrough = true;
    ExpectPunct(u"{");
    bool sawDefault = false;
    while (!AcceptPunct(u"}")) {
      SwitchCase c;
      c.pos = Cur().pos;
      if (AcceptWord(u"case")) {
        c.match = ParseConditional();
      } else if (IsWord(u"default")) {
        if (sawDefault) Fail(u"Duplicate default in switch");
        sawDefault = true;
        Advance();
      } else {
        Expected(u"'case'");
      }
      ExpectPunct(u":");
      while (!IsWord(u"case") && !IsWord(u"default") && !IsPunct(u"}")) {
        if (AtEnd()) Expected(u"'}'");
        c.body.push_back(ParseStatement());
      }
      s->cases.push_back(std::move(c));
    }
    return s;
  }

  // try { } catch (Exception e) { } finally { }; catch (e), catch (...) and catch { } as well.
  StmtPtr ParseTry() {
    auto s = std::make_unique<TryStmt>(Cur().pos);
    Advance();
    s->body = ParseBlock();
    if (AcceptWord(u"catch")) {
      s->catchName = NewTemp(u"exception");
      std::u16string alias;
      if (AcceptPunct(u"(")) {
        if (AcceptPunct(u".")) {
          ExpectPunct(u".");
          ExpectPunct(u".");
        } else {
          if (IsIdentifier() && Ahead(1).type == TokenType::Identifier) ParseType();
          while (AcceptPunct(u"&") || AcceptPunct(u"*")) {
          }
          if (IsIdentifier()) alias = ExpectIdentifier();
        }
        ExpectPunct(u")");
      }
      if (!alias.empty()) s->catchName = alias;
      catches_.push_back(s->catchName);
      s->handler = ParseBlock();
      catches_.pop_back();
    }
    if (AcceptWord(u"finally")) s->finalizer = ParseBlock();
    if (!s->handler && !s->finalizer) Expected(u"'catch' or 'finally'");
    return s;
  }

  // --- expressions
  ExprPtr ParseExpression() { return ParseAssignment(); }

  ExprPtr ParseAssignment() {
    DepthGuard guard(*this, Cur().pos);
    ExprPtr left = ParseConditional();
    if (Cur().type != TokenType::Punct) return left;
    SourcePos pos = Cur().pos;
    if (IsPunct(u"=")) {
      CheckTarget(*left);
      Advance();
      ExprPtr value = ParseAssignment();
      int depth = std::max(left->depth, value->depth) + 1;
      auto a = std::make_unique<AssignExpr>(pos, std::move(left), std::move(value));
      a->depth = depth;
      return a;
    }
    for (const auto& [punct, op] : kCompound) {
      if (IsPunct(punct)) {
        CheckTarget(*left);
        Advance();
        ExprPtr value = ParseAssignment();
        int depth = std::max(left->depth, value->depth) + 1;
        auto a = std::make_unique<AssignExpr>(pos, std::move(left), std::move(value));
        a->compound = true;
        a->op = op;
        a->depth = depth;
        return a;
      }
    }
    return left;
  }

  ExprPtr ParseConditional() {
    ExprPtr cond = ParseLogical(0);
    if (!IsPunct(u"?")) return cond;
    SourcePos pos = Cur().pos;
    Advance();
    ExprPtr then = ParseAssignment();
    ExpectPunct(u":");
    ExprPtr otherwise = ParseAssignment();
    int depth = std::max({cond->depth, then->depth, otherwise->depth}) + 1;
    auto e = std::make_unique<ConditionalExpr>(pos, std::move(cond), std::move(then),
                                               std::move(otherwise));
    e->depth = depth;
    return e;
  }

  // level 0: "||", level 1: "&&"
  ExprPtr ParseLogical(int level) {
    ExprPtr left = level == 0 ? ParseLogical(1) : ParseBinary(3);
    const char16_t* punct = level == 0 ? u"||" : u"&&";
    while (IsPunct(punct)) {
      SourcePos pos = Cur().pos;
      Advance();
      ExprPtr right = level == 0 ? ParseLogical(1) : ParseBinary(3);
      left = Logical(pos, level == 0 ? LogicalOp::Or : LogicalOp::And, std::move(left),
                     std::move(right), false);
    }
    return left;
  }

  const BinaryInfo* CurrentBinary() const {
    if (Cur().type != TokenType::Punct) return nullptr;
    for (const auto& b : kBinary) {
      if (Cur().text == b.punct) return &b;
    }
    return nullptr;
  }

  ExprPtr ParseBinary(int minPrec) {
    DepthGuard guard(*this, Cur().pos);
    ExprPtr left = ParseUnary();
    for (;;) {
      const BinaryInfo* info = CurrentBinary();
      if (!info || info->prec < minPrec) return left;
      SourcePos pos = Cur().pos;
      Advance();
      left = Binary(pos, info->op, std::move(left), ParseBinary(info->prec + 1));
    }
  }

  ExprPtr ParseUnary() {
    DepthGuard guard(*this, Cur().pos);
    SourcePos pos = Cur().pos;
    if (AcceptPunct(u"-")) return Unary(pos, UnaryOp::Negate, ParseUnary());
    if (AcceptPunct(u"+")) return Unary(pos, UnaryOp::Plus, ParseUnary());
    if (AcceptPunct(u"!")) return Unary(pos, UnaryOp::Not, ParseUnary());
    if (AcceptPunct(u"~")) return Unary(pos, UnaryOp::BitNot, ParseUnary());
    if (IsPunct(u"++") || IsPunct(u"--")) {
      int delta = IsPunct(u"++") ? 1 : -1;
      Advance();
      ExprPtr target = ParseUnary();
      CheckTarget(*target);
      int depth = Deeper(*target);
      auto e = std::make_unique<IncDecExpr>(pos, std::move(target), delta, true);
      e->depth = depth;
      return e;
    }
    return ParsePostfix();
  }

  std::vector<ExprPtr> ParseArgs(const char16_t* close, int& depth) {
    std::vector<ExprPtr> args;
    if (!IsPunct(close)) {
      do {
        args.push_back(ParseAssignment());
        depth = std::max(depth, Deeper(*args.back()));
      } while (AcceptPunct(u","));
    }
    ExpectPunct(close);
    return args;
  }

  ExprPtr ParsePostfix() {
    ExprPtr e = ParsePrimary();
    for (;;) {
      SourcePos pos = Cur().pos;
      if (AcceptPunct(u".") || AcceptPunct(u"->")) {
        if (Cur().type != TokenType::Identifier) Expected(u"Identifier");
        std::u16string member = Cur().text;
        Advance();
        if (e->kind == ExprKind::Name && SameWord(member, u"Message") &&
            std::find(catches_.begin(), catches_.end(), static_cast<NameExpr&>(*e).name) !=
                catches_.end()) {
          continue;  // e.Message of catch (Exception e): the message e holds
        }
        int depth = Deeper(*e);
        e = std::make_unique<MemberExpr>(pos, std::move(e), member);
        e->depth = depth;
      } else if (AcceptPunct(u"[")) {
        ExprPtr index = ParseExpression();
        ExpectPunct(u"]");
        int depth = std::max(Deeper(*e), Deeper(*index));
        e = std::make_unique<IndexExpr>(pos, std::move(e), std::move(index));
        e->depth = depth;
      } else if (IsPunct(u"(")) {
        if (e->kind != ExprKind::Name && e->kind != ExprKind::Member) {
          Fail(u"Only functions and methods can be called");
        }
        Advance();
        int depth = Deeper(*e);
        auto call = std::make_unique<CallExpr>(e->pos, std::move(e));
        call->args = ParseArgs(u")", depth);
        call->depth = depth;
        e = std::move(call);
      } else if (IsPunct(u"++") || IsPunct(u"--")) {
        CheckTarget(*e);
        int delta = IsPunct(u"++") ? 1 : -1;
        Advance();
        int depth = Deeper(*e);
        e = std::make_unique<IncDecExpr>(pos, std::move(e), delta, false);
        e->depth = depth;
      } else {
        break;
      }
      if (e->depth > kMaxNesting) Fail(u"Nesting too deep");
    }
    return e;
  }

  ExprPtr ParsePrimary() {
    SourcePos pos = Cur().pos;
    switch (Cur().type) {
      case TokenType::Number:
      case TokenType::String:
        return TakeLiteral();
      case TokenType::Identifier: {
        if (AcceptWord(u"true")) return Literal(pos, Value(true));
        if (AcceptWord(u"false")) return Literal(pos, Value(false));
        if (AcceptWord(u"null") || AcceptWord(u"NULL") || AcceptWord(u"nullptr")) {
          return Literal(pos, Value::NullValue());
        }
        if (AcceptWord(u"new")) {
          auto e = std::make_unique<NewExpr>(pos, ExpectIdentifier());
          int depth = 1;
          if (AcceptPunct(u"(")) e->args = ParseArgs(u")", depth);
          e->depth = depth + 1;
          return e;
        }
        return Name(pos, ExpectIdentifier());
      }
      case TokenType::Punct:
        if (AcceptPunct(u"(")) {
          ExprPtr inner = ParseExpression();
          ExpectPunct(u")");
          return inner;
        }
        if (IsPunct(u"[") || IsPunct(u"{")) {
          bool brace = IsPunct(u"{");
          Advance();
          auto arr = std::make_unique<ArrayLiteralExpr>(pos);
          int depth = 1;
          arr->items = ParseArgs(brace ? u"}" : u"]", depth);
          arr->depth = depth;
          return arr;
        }
        break;
      case TokenType::End:
        break;
    }
    Expected(u"Expression");
  }

  std::vector<std::u16string> catches_;
};

class CFront final : public FrontEnd {
 public:
  std::u16string_view Name() const override { return u"c"; }
  Unit Parse(std::u16string_view text, const ParseOptions& options) const override {
    CParser parser(LexC(text, options));
    return parser.ParseUnit();
  }
};

}  // namespace

const FrontEnd& CFrontEnd() {
  static const CFront front;
  return front;
}

}  // namespace bv::script
