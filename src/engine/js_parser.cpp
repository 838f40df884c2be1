// Recursive-descent parser of the js grammar. Binary operators use precedence climbing; chains
// of one precedence are built in a loop, so a long concatenation does not deepen the recursion.
#include <algorithm>
#include <memory>

#include "engine/front_end.h"
#include "engine/js_lexer.h"

namespace bv::script {

namespace {

using namespace ast;

struct BinaryInfo {
  const char16_t* punct;
  int prec;
  BinaryOp op;
};

const BinaryInfo kBinary[] = {
    {u"|", 3, BinaryOp::BitOr},      {u"^", 4, BinaryOp::BitXor}, {u"&", 5, BinaryOp::BitAnd},
    {u"==", 6, BinaryOp::Eq},        {u"!=", 6, BinaryOp::Ne},    {u"===", 6, BinaryOp::StrictEq},
    {u"!==", 6, BinaryOp::StrictNe}, {u"<", 7, BinaryOp::Lt},     {u"<=", 7, BinaryOp::Le},
    {u">", 7, BinaryOp::Gt},         {u">=", 7, BinaryOp::Ge},    {u"<<", 8, BinaryOp::Shl},
    {u">>", 8, BinaryOp::Shr},       {u">>>", 8, BinaryOp::UShr}, {u"+", 9, BinaryOp::Add},
    {u"-", 9, BinaryOp::Sub},        {u"*", 10, BinaryOp::Mul},   {u"/", 10, BinaryOp::Div},
    {u"%", 10, BinaryOp::Mod},
};

struct CompoundInfo {
  const char16_t* punct;
  BinaryOp op;
};
const CompoundInfo kCompound[] = {
    {u"+=", BinaryOp::Add},   {u"-=", BinaryOp::Sub},    {u"*=", BinaryOp::Mul},
    {u"/=", BinaryOp::Div},   {u"%=", BinaryOp::Mod},    {u"&=", BinaryOp::BitAnd},
    {u"|=", BinaryOp::BitOr}, {u"^=", BinaryOp::BitXor}, {u"<<=", BinaryOp::Shl},
    {u">>=", BinaryOp::Shr},  {u">>>=", BinaryOp::UShr},
};

const char16_t* const kReserved[] = {
    u"var",      u"let",    u"const", u"function", u"if",        u"else",    u"for",
    u"in",       u"while",  u"do",    u"switch",   u"case",      u"default", u"break",
    u"continue", u"return", u"try",   u"catch",    u"finally",   u"throw",   u"new",
    u"true",     u"false",  u"null",  u"import",   u"undefined",
};

class JsParser {
 public:
  JsParser(std::u16string_view text, const ParseOptions& options) : lexer_(text, options) {
    cur_ = lexer_.Next();
  }

  Unit ParseUnit() {
    Unit unit;
    while (cur_.type != TokenType::End)
      unit.body.push_back(ParseStatement());
    return unit;
  }

 private:
  class DepthGuard {
   public:
    DepthGuard(JsParser& p, SourcePos pos) : p_(p) {
      if (++p_.depth_ > kMaxNesting) {
        throw ScriptError(u"Nesting too deep", pos);
      }
    }
    ~DepthGuard() { --p_.depth_; }

   private:
    JsParser& p_;
  };

  // --- token helpers
  void Advance() {
    if (peeked_) {
      cur_ = std::move(*peeked_);
      peeked_.reset();
    } else {
      cur_ = lexer_.Next();
    }
  }
  const Token& PeekToken() {
    if (!peeked_) peeked_ = std::make_unique<Token>(lexer_.Next());
    return *peeked_;
  }
  bool IsPunct(const char16_t* p) const { return cur_.type == TokenType::Punct && cur_.text == p; }
  bool IsWord(const char16_t* w) const {
    return cur_.type == TokenType::Identifier && cur_.text == w;
  }
  bool AcceptPunct(const char16_t* p) {
    if (!IsPunct(p)) return false;
    Advance();
    return true;
  }
  bool AcceptWord(const char16_t* w) {
    if (!IsWord(w)) return false;
    Advance();
    return true;
  }
  [[noreturn]] void Fail(const std::u16string& message) const {
    throw ScriptError(message, cur_.pos);
  }
  [[noreturn]] void Expected(const char16_t* what) const {
    std::u16string found = cur_.type == TokenType::End      ? u"end of text"
                           : cur_.type == TokenType::String ? u"string"
                                                            : u"'" + cur_.text + u"'";
    if (cur_.type == TokenType::Number) found = u"number";
    Fail(std::u16string(what) + u" expected but " + found + u" found");
  }
  void ExpectPunct(const char16_t* p) {
    if (!AcceptPunct(p)) Expected((u"'" + std::u16string(p) + u"'").c_str());
  }
  std::u16string ExpectIdentifier() {
    if (cur_.type != TokenType::Identifier || IsReserved(cur_.text)) Expected(u"Identifier");
    std::u16string name = cur_.text;
    Advance();
    return name;
  }
  static bool IsReserved(const std::u16string& w) {
    for (const char16_t* r : kReserved) {
      if (w == r) return true;
    }
    return false;
  }
  // A missing ";" is accepted before "}", at the end and after a line break.
  void EndStatement() {
    if (AcceptPunct(u";")) return;
    if (IsPunct(u"}") || cur_.type == TokenType::End || cur_.newlineBefore) return;
    Expected(u"';'");
  }

  // --- statements
  StmtPtr ParseStatement() {
    DepthGuard guard(*this, cur_.pos);
    SourcePos pos = cur_.pos;
    if (cur_.type == TokenType::Punct) {
      if (IsPunct(u"{")) return ParseBlock();
      if (AcceptPunct(u";")) return std::make_unique<Stmt>(StmtKind::Empty, pos);
    }
    if (cur_.type == TokenType::Identifier) {
      const std::u16string& w = cur_.text;
      if (w == u"var" || w == u"let" || w == u"const") {
        auto s = ParseVar();
        EndStatement();
        return s;
      }
      if (w == u"function") return ParseFunction();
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
      if (w == u"return") {
        Advance();
        auto s = std::make_unique<JumpStmt>(StmtKind::Return, pos);
        if (!IsPunct(u";") && !IsPunct(u"}") && cur_.type != TokenType::End &&
            !cur_.newlineBefore) {
          s->value = ParseExpression();
        }
        EndStatement();
        return s;
      }
      if (w == u"throw") {
        Advance();
        auto s = std::make_unique<ThrowStmt>(pos, ParseExpression());
        EndStatement();
        return s;
      }
      if (w == u"import") {
        Advance();
        if (cur_.type != TokenType::String) Expected(u"Unit name");
        auto s = std::make_unique<ImportStmt>(pos, cur_.text);
        Advance();
        EndStatement();
        return s;
      }
    }
    auto s = std::make_unique<ExprStmt>(pos, ParseExpression());
    EndStatement();
    return s;
  }

  std::unique_ptr<BlockStmt> ParseBlock() {
    auto block = std::make_unique<BlockStmt>(cur_.pos);
    ExpectPunct(u"{");
    while (!IsPunct(u"}")) {
      if (cur_.type == TokenType::End) Expected(u"'}'");
      block->body.push_back(ParseStatement());
    }
    Advance();
    return block;
  }

  std::unique_ptr<VarStmt> ParseVar() {
    auto s = std::make_unique<VarStmt>(cur_.pos);
    s->isConst = cur_.text == u"const";
    Advance();
    do {
      VarDecl d;
      d.pos = cur_.pos;
      d.name = ExpectIdentifier();
      if (AcceptPunct(u"=")) d.init = ParseAssignment();
      if (s->isConst && !d.init) Expected(u"'='");
      s->vars.push_back(std::move(d));
    } while (AcceptPunct(u","));
    return s;
  }

  StmtPtr ParseFunction() {
    auto f = std::make_unique<FunctionStmt>(cur_.pos);
    Advance();
    f->name = ExpectIdentifier();
    ExpectPunct(u"(");
    if (!IsPunct(u")")) {
      do {
        Param p;
        p.name = ExpectIdentifier();
        if (AcceptPunct(u"=")) p.defaultValue = ParseAssignment();
        f->params.push_back(std::move(p));
      } while (AcceptPunct(u","));
    }
    ExpectPunct(u")");
    f->body = ParseBlock();
    return f;
  }

  ExprPtr ParseCondition() {
    ExpectPunct(u"(");
    auto e = ParseExpression();
    ExpectPunct(u")");
    return e;
  }

  StmtPtr ParseIf() {
    auto s = std::make_unique<IfStmt>(cur_.pos);
    Advance();
    s->cond = ParseCondition();
    s->then = ParseStatement();
    if (AcceptWord(u"else")) s->otherwise = ParseStatement();
    return s;
  }

  StmtPtr ParseWhile() {
    auto s = std::make_unique<WhileStmt>(cur_.pos);
    Advance();
    s->cond = ParseCondition();
    s->body = ParseStatement();
    return s;
  }

  StmtPtr ParseDoWhile() {
    auto s = std::make_unique<DoWhileStmt>(cur_.pos);
    Advance();
    s->body = ParseStatement();
    if (!AcceptWord(u"while")) Expected(u"'while'");
    s->cond = ParseCondition();
    AcceptPunct(u";");
    return s;
  }

  StmtPtr ParseFor() {
    SourcePos pos = cur_.pos;
    Advance();
    ExpectPunct(u"(");
    StmtPtr init;
    if (IsWord(u"var") || IsWord(u"let") || IsWord(u"const")) {
      SourcePos declPos = cur_.pos;
      Advance();
      SourcePos namePos = cur_.pos;
      std::u16string name = ExpectIdentifier();
      if (AcceptWord(u"in")) return FinishForIn(pos, name, true);
      auto var = std::make_unique<VarStmt>(declPos);
      VarDecl d;
      d.pos = namePos;
      d.name = name;
      if (AcceptPunct(u"=")) d.init = ParseAssignment();
      var->vars.push_back(std::move(d));
      while (AcceptPunct(u",")) {
        VarDecl more;
        more.pos = cur_.pos;
        more.name = ExpectIdentifier();
        if (AcceptPunct(u"=")) more.init = ParseAssignment();
        var->vars.push_back(std::move(more));
      }
      init = std::move(var);
    } else if (!IsPunct(u";")) {
      SourcePos exprPos = cur_.pos;
      ExprPtr e = ParseExpression();
      if (e->kind == ExprKind::Name && IsWord(u"in")) {
        Advance();
        return FinishForIn(pos, static_cast<NameExpr&>(*e).name, false);
      }
      init = std::make_unique<ExprStmt>(exprPos, std::move(e));
    }
    auto s = std::make_unique<ForStmt>(pos);
    s->init = std::move(init);
    ExpectPunct(u";");
    if (!IsPunct(u";")) s->cond = ParseExpression();
    ExpectPunct(u";");
    if (!IsPunct(u")")) s->step = ParseExpression();
    ExpectPunct(u")");
    s->body = ParseStatement();
    return s;
  }

  StmtPtr FinishForIn(SourcePos pos, std::u16string name, bool declares) {
    auto s = std::make_unique<ForInStmt>(pos);
    s->name = std::move(name);
    s->declares = declares;
    s->collection = ParseExpression();
    ExpectPunct(u")");
    s->body = ParseStatement();
    return s;
  }

  StmtPtr ParseSwitch() {
    auto s = std::make_unique<SwitchStmt>(cur_.pos);
    Advance();
    s->subject = ParseCondition();
    ExpectPunct(u"{");
    bool sawDefault = false;
    while (!AcceptPunct(u"}")) {
      SwitchCase c;
      c.pos = cur_.pos;
      if (AcceptWord(u"case")) {
        c.match = ParseExpression();
      } else if (IsWord(u"default")) {
        if (sawDefault) Fail(u"Duplicate default in switch");
        sawDefault = true;
        Advance();
      } else {
        Expected(u"'case'");
      }
      ExpectPunct(u":");
      while (!IsWord(u"case") && !IsWord(u"default") && !IsPunct(u"}")) {
        if (cur_.type == TokenType::End) Expected(u"'}'");
        c.body.push_back(ParseStatement());
      }
      s->cases.push_back(std::move(c));
    }
    return s;
  }

  StmtPtr ParseTry() {
    auto s = std::make_unique<TryStmt>(cur_.pos);
    Advance();
    s->body = ParseBlock();
    if (AcceptWord(u"catch")) {
      if (AcceptPunct(u"(")) {
        s->catchName = ExpectIdentifier();
        ExpectPunct(u")");
      }
      s->handler = ParseBlock();
    }
    if (AcceptWord(u"finally")) s->finalizer = ParseBlock();
    if (!s->handler && !s->finalizer) Expected(u"'catch' or 'finally'");
    return s;
  }

  // --- expressions
  static int Deeper(const Expr& e) { return e.depth + 1; }

  ExprPtr ParseExpression() { return ParseAssignment(); }

  ExprPtr ParseAssignment() {
    DepthGuard guard(*this, cur_.pos);
    ExprPtr left = ParseConditional();
    if (cur_.type != TokenType::Punct) return left;
    SourcePos pos = cur_.pos;
    if (IsPunct(u"=")) {
      CheckTarget(*left);
      Advance();
      ExprPtr value = ParseAssignment();
      auto a = std::make_unique<AssignExpr>(pos, std::move(left), std::move(value));
      a->depth = std::max(a->target->depth, a->value->depth) + 1;
      return a;
    }
    for (const auto& c : kCompound) {
      if (IsPunct(c.punct)) {
        CheckTarget(*left);
        Advance();
        ExprPtr value = ParseAssignment();
        auto a = std::make_unique<AssignExpr>(pos, std::move(left), std::move(value));
        a->compound = true;
        a->op = c.op;
        a->depth = std::max(a->target->depth, a->value->depth) + 1;
        return a;
      }
    }
    return left;
  }

  void CheckTarget(const Expr& e) const {
    if (e.kind != ExprKind::Name && e.kind != ExprKind::Member && e.kind != ExprKind::Index) {
      throw ScriptError(u"Left side cannot be assigned to", e.pos);
    }
  }

  ExprPtr ParseConditional() {
    ExprPtr cond = ParseLogical(0);
    if (!IsPunct(u"?")) return cond;
    SourcePos pos = cur_.pos;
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
      SourcePos pos = cur_.pos;
      Advance();
      ExprPtr right = level == 0 ? ParseLogical(1) : ParseBinary(3);
      int depth = std::max(Deeper(*left), Deeper(*right));
      left = std::make_unique<LogicalExpr>(pos, level == 0 ? LogicalOp::Or : LogicalOp::And,
                                           std::move(left), std::move(right));
      left->depth = depth;
      if (depth > kMaxNesting) Fail(u"Nesting too deep");
    }
    return left;
  }

  const BinaryInfo* CurrentBinary() const {
    if (cur_.type != TokenType::Punct) return nullptr;
    for (const auto& b : kBinary) {
      if (cur_.text == b.punct) return &b;
    }
    return nullptr;
  }

  ExprPtr ParseBinary(int minPrec) {
    DepthGuard guard(*this, cur_.pos);
    ExprPtr left = ParseUnary();
    for (;;) {
      const BinaryInfo* info = CurrentBinary();
      if (!info || info->prec < minPrec) return left;
      SourcePos pos = cur_.pos;
      Advance();
      ExprPtr right = ParseBinary(info->prec + 1);
      // The left spine of a chain is compiled and run without recursion, so it does not count.
      int depth = std::max(left->depth, Deeper(*right));
      left = std::make_unique<BinaryExpr>(pos, info->op, std::move(left), std::move(right));
      left->depth = depth;
    }
  }

  ExprPtr ParseUnary() {
    DepthGuard guard(*this, cur_.pos);
    SourcePos pos = cur_.pos;
    if (cur_.type == TokenType::Punct) {
      UnaryOp op;
      bool unary = true;
      if (IsPunct(u"-")) {
        op = UnaryOp::Negate;
      } else if (IsPunct(u"+")) {
        op = UnaryOp::Plus;
      } else if (IsPunct(u"!")) {
        op = UnaryOp::Not;
      } else if (IsPunct(u"~")) {
        op = UnaryOp::BitNot;
      } else {
        unary = false;
        op = UnaryOp::Plus;
      }
      if (unary) {
        Advance();
        ExprPtr operand = ParseUnary();
        // Fold a negative literal so that -2147483648 stays an Integer.
        if (op == UnaryOp::Negate && operand->kind == ExprKind::Literal) {
          auto& lit = static_cast<LiteralExpr&>(*operand);
          if (lit.value.IsIntegral() && lit.value.RawInt64() != INT64_MIN) {
            lit.value = Value::FromInt64(-lit.value.RawInt64());
            lit.pos = pos;
            return operand;
          }
          if (lit.value.kind() == Kind::Double) {
            lit.value = Value(-lit.value.RawDouble());
            lit.pos = pos;
            return operand;
          }
        }
        int depth = Deeper(*operand);
        auto e = std::make_unique<UnaryExpr>(pos, op, std::move(operand));
        e->depth = depth;
        return e;
      }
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
    }
    return ParsePostfix();
  }

  std::vector<ExprPtr> ParseArguments(int& depth) {
    std::vector<ExprPtr> args;
    ExpectPunct(u"(");
    if (!IsPunct(u")")) {
      do {
        args.push_back(ParseAssignment());
        depth = std::max(depth, Deeper(*args.back()));
      } while (AcceptPunct(u","));
    }
    ExpectPunct(u")");
    return args;
  }

  ExprPtr ParsePostfix() {
    ExprPtr e = ParsePrimary();
    for (;;) {
      SourcePos pos = cur_.pos;
      if (IsPunct(u".")) {
        Advance();
        if (cur_.type != TokenType::Identifier) Expected(u"Identifier");
        int depth = Deeper(*e);
        e = std::make_unique<MemberExpr>(pos, std::move(e), cur_.text);
        e->depth = depth;
        Advance();
      } else if (IsPunct(u"[")) {
        Advance();
        ExprPtr index = ParseExpression();
        ExpectPunct(u"]");
        int depth = std::max(Deeper(*e), Deeper(*index));
        e = std::make_unique<IndexExpr>(pos, std::move(e), std::move(index));
        e->depth = depth;
      } else if (IsPunct(u"(")) {
        if (e->kind != ExprKind::Name && e->kind != ExprKind::Member) {
          Fail(u"Only functions and methods can be called");
        }
        int depth = Deeper(*e);
        SourcePos calleePos = e->pos;
        auto call = std::make_unique<CallExpr>(calleePos, std::move(e));
        call->args = ParseArguments(depth);
        call->depth = depth;
        e = std::move(call);
      } else if ((IsPunct(u"++") || IsPunct(u"--")) && !cur_.newlineBefore) {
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
    SourcePos pos = cur_.pos;
    switch (cur_.type) {
      case TokenType::Number: {
        auto e = std::make_unique<LiteralExpr>(pos, cur_.number);
        Advance();
        return e;
      }
      case TokenType::String: {
        auto e = std::make_unique<LiteralExpr>(pos, Value(cur_.text));
        Advance();
        return e;
      }
      case TokenType::Identifier: {
        const std::u16string& w = cur_.text;
        if (w == u"true" || w == u"false") {
          auto e = std::make_unique<LiteralExpr>(pos, Value(w == u"true"));
          Advance();
          return e;
        }
        if (w == u"null") {
          Advance();
          return std::make_unique<LiteralExpr>(pos, Value::NullValue());
        }
        if (w == u"undefined") {
          Advance();
          return std::make_unique<LiteralExpr>(pos, Value());
        }
        if (w == u"new") {
          Advance();
          auto e = std::make_unique<NewExpr>(pos, ExpectIdentifier());
          int depth = 1;
          if (IsPunct(u"(")) e->args = ParseArguments(depth);
          e->depth = depth + 1;
          return e;
        }
        if (w == u"function") Fail(u"Function expressions are not supported");
        auto e = std::make_unique<NameExpr>(pos, ExpectIdentifier());
        return e;
      }
      case TokenType::Punct:
        if (IsPunct(u"(")) {
          Advance();
          ExprPtr inner = ParseExpression();
          ExpectPunct(u")");
          return inner;
        }
        if (IsPunct(u"[")) {
          Advance();
          auto arr = std::make_unique<ArrayLiteralExpr>(pos);
          if (!IsPunct(u"]")) {
            do {
              arr->items.push_back(ParseAssignment());
              arr->depth = std::max(arr->depth, Deeper(*arr->items.back()));
            } while (AcceptPunct(u","));
          }
          ExpectPunct(u"]");
          return arr;
        }
        break;
      case TokenType::End:
        break;
    }
    Expected(u"Expression");
  }

  JsLexer lexer_;
  Token cur_;
  std::unique_ptr<Token> peeked_;
  int depth_ = 0;
};

class JsFront final : public FrontEnd {
 public:
  std::u16string_view Name() const override { return u"js"; }
  Unit Parse(std::u16string_view text, const ParseOptions& options) const override {
    JsParser parser(text, options);
    return parser.ParseUnit();
  }
};

}  // namespace

const FrontEnd& JsFrontEnd() {
  static const JsFront front;
  return front;
}

}  // namespace bv::script
