// Recursive-descent parser of the pascal grammar. Its statements lower to the shared tree:
// "repeat ... until c" is a DoWhile on "not c", "case" an if/else chain on a kept subject, a
// function's Result a local returned at its end, "except" a catch into a hidden variable that
// ExceptionMessage, "on E: ... do" and a bare "raise" refer to.
#include <algorithm>
#include <initializer_list>

#include "engine/expression_parser.h"
#include "engine/front_end.h"
#include "engine/lexer_util.h"
#include "engine/pascal_lexer.h"

namespace bv::script {

namespace {

using namespace ast;

// Words that IsIdentifier refuses as names, matched ignoring case. Because break, continue and
// exit are here, ParseStatement reaches them through its reserved-word branch. unit, forward and
// otherwise are not here, so they stay usable as names.
const char16_t* const kReserved[] = {
    u"and",      u"array", u"begin",  u"case",    u"const",     u"div",      u"do",    u"downto",
    u"else",     u"end",   u"except", u"finally", u"for",       u"function", u"if",    u"mod",
    u"nil",      u"not",   u"of",     u"or",      u"procedure", u"program",  u"raise", u"repeat",
    u"shl",      u"shr",   u"then",   u"to",      u"try",       u"type",     u"until", u"uses",
    u"var",      u"while", u"with",   u"xor",     u"true",      u"false",    u"exit",  u"break",
    u"continue", u"in",    u"on",     u"out",
};

// Priorities, loosest first: relations, adding operators, multiplying operators, then the
// prefix operators, which take a single term.
enum Priority { kRelation = 1, kAdditive, kMultiplicative, kPrefix };

// Relations are the loosest level and and/or/xor bind tighter, so a < b and c parses as a < (b and
// c); comparisons joined by and need parentheses.
const InfixOperator kInfix[] = {
    Infix(u"=", kRelation, BinaryOp::Eq),
    Infix(u"<>", kRelation, BinaryOp::Ne),
    Infix(u"<", kRelation, BinaryOp::Lt),
    Infix(u"<=", kRelation, BinaryOp::Le),
    Infix(u">", kRelation, BinaryOp::Gt),
    Infix(u">=", kRelation, BinaryOp::Ge),
    Infix(u"+", kAdditive, BinaryOp::Add),
    Infix(u"-", kAdditive, BinaryOp::Sub),
    LogicalInfix(u"or", true, kAdditive, LogicalOp::Or, true),
    LogicalInfix(u"xor", true, kAdditive, LogicalOp::Xor, true),
    Infix(u"*", kMultiplicative, BinaryOp::Mul),
    Infix(u"/", kMultiplicative, BinaryOp::Div),
    InfixWord(u"div", kMultiplicative, BinaryOp::IntDiv),
    InfixWord(u"mod", kMultiplicative, BinaryOp::Mod),
    InfixWord(u"shl", kMultiplicative, BinaryOp::Shl),
    InfixWord(u"shr", kMultiplicative, BinaryOp::UShr),  // pascal shifts are logical
    LogicalInfix(u"and", true, kMultiplicative, LogicalOp::And, true),
};

// Prefix operators bind a single term, so not a = b reads as (not a) = b.
const PrefixOperator kPrefixes[] = {
    Prefix(u"not", true, kPrefix, UnaryOp::Not, true),
    Prefix(u"-", false, kPrefix, UnaryOp::Negate),
    Prefix(u"+", false, kPrefix, UnaryOp::Plus),
};

const LiteralWord kLiterals[] = {
    {u"true", LiteralWord::Is::True},
    {u"false", LiteralWord::Is::False},
    {u"nil", LiteralWord::Is::Null},
};

// ignoreCase makes every keyword and operator word match in any case.
const ExpressionGrammar kGrammar{.ignoreCase = true,
                                 .reserved = kReserved,
                                 .infix = kInfix,
                                 .prefix = kPrefixes,
                                 .literals = kLiterals};

// A whole expression costs three levels of the nesting budget (kMaxNesting), one per priority
// level of the operators; changing it moves the depth at which pascal refuses deep nesting.
constexpr int kExpressionLevels = 3;

class PascalParser final : public ExpressionParser {
 public:
  explicit PascalParser(TokenList tokens) : ExpressionParser(std::move(tokens), kGrammar) {}

  // An optional program or unit header is read and discarded. Then declarations, begin ... end
  // blocks and bare statements alternate until end of text. Each block or statement must be
  // followed by ';' unless the text ends there.
  Unit ParseUnit() {
    Unit unit;
    if (AcceptWord(u"program") || AcceptWord(u"unit")) {
      ExpectIdentifier();
      ExpectPunct(u";");
    }
    while (!AtEnd()) {
      if (ParseDeclarations(unit.body)) continue;
      if (IsWord(u"begin")) {
        unit.body.push_back(ParseCompound());
        if (AcceptPunct(u".")) break;  // "end." closes the program; what follows is ignored
        if (!AtEnd() && !AcceptPunct(u";")) Expected(u"';'");
        continue;
      }
      StmtPtr s = ParseStatement();
      // An Empty statement comes back without consuming anything, for example on a stray end. It
      // is allowed only before a ';', so the error reads "Statement expected" rather than a
      // missing ';'.
      if (s->kind == StmtKind::Empty && !IsPunct(u";")) Expected(u"Statement");
      unit.body.push_back(std::move(s));
      if (!AtEnd() && !AcceptPunct(u";")) Expected(u"';'");
    }
    return unit;
  }

 private:
  // One entry of routines_: the routine whose body is being parsed, and whether it has a Result.
  struct Routine {
    std::u16string name;
    bool isFunction = false;
  };

  // --- declarations: uses, var, const, procedures and functions. False when none is next.
  bool ParseDeclarations(std::vector<StmtPtr>& out) {
    if (IsWord(u"uses")) {
      ParseUses(out);
    } else if (IsWord(u"var")) {
      Advance();
      // After the first line, the section continues only while the next two tokens are a name
      // followed by ',' or ':'. A statement such as x := 1 has ':=' after the name, a separate
      // token, so it ends the section.
      do {
        out.push_back(ParseVarLine(false));
      } while (IsIdentifier() && (IsPunctToken(Ahead(1), u",") || IsPunctToken(Ahead(1), u":")));
    } else if (IsWord(u"const")) {
      Advance();
      do {
        // Constant lines continue on a name followed by '=' or ':'.
        out.push_back(ParseVarLine(true));
      } while (IsIdentifier() && (IsPunctToken(Ahead(1), u"=") || IsPunctToken(Ahead(1), u":")));
    } else if (IsWord(u"procedure") || IsWord(u"function")) {
      // A forward declaration yields null and is dropped.
      if (StmtPtr f = ParseRoutine()) out.push_back(std::move(f));
    } else {
      return false;
    }
    return true;
  }

  // uses 'a.pas', 'b.pas'; names without quotes are the language's own units and need nothing.
  void ParseUses(std::vector<StmtPtr>& out) {
    // Quoted entries become ImportStmt at the string's position; bare dotted names are consumed
    // and discarded.
    Advance();
    do {
      if (Cur().type == TokenType::String) {
        out.push_back(std::make_unique<ImportStmt>(Cur().pos, Cur().text));
        Advance();
      } else {
        ExpectIdentifier();
        while (AcceptPunct(u"."))
          ExpectIdentifier();
      }
    } while (AcceptPunct(u","));
    ExpectPunct(u";");
  }

  // a, b: integer = 1;   or, for constants, k = 1;  k: integer = 1;
  StmtPtr ParseVarLine(bool isConst) {
    // A constant line takes exactly one name, since the comma loop only runs for variables. An
    // initializer is allowed only when one name was read, so init is moved exactly once. Names
    // without one get TypedDefault of the type: a, b: integer; declares both as 0, and a missing
    // or unknown type gives a null init.
    auto s = std::make_unique<VarStmt>(Cur().pos);
    s->isConst = isConst;
    std::vector<std::pair<SourcePos, std::u16string>> names;
    do {
      SourcePos p = Cur().pos;
      names.emplace_back(p, ExpectIdentifier());
    } while (!isConst && AcceptPunct(u","));
    std::u16string type;
    if (AcceptPunct(u":")) type = ParseType();
    ExprPtr init;
    if (AcceptPunct(u"=")) {
      if (names.size() > 1) Fail(u"Only one variable can be initialized");
      init = ParseExpression();
    } else if (isConst) {
      Expected(u"'='");
    }
    for (auto& [p, name] : names) {
      VarDecl d;
      d.pos = p;
      d.name = name;
      d.init = init ? std::move(init) : TypedDefault(p, type);
      s->vars.push_back(std::move(d));
    }
    ExpectPunct(u";");
    return s;
  }

  // A type is only a starting value here: the name, or "array" for any array type.
  std::u16string ParseType() {
    // Array bounds are skipped by bracket counting once the opening '[' is consumed, and the
    // element type is parsed and thrown away. So array[0..9] of array[1..2] of real returns
    // "array".
    if (AcceptWord(u"array")) {
      if (AcceptPunct(u"[")) {
        int depth = 0;
        while (!(depth == 0 && IsPunct(u"]"))) {
          if (AtEnd()) Expected(u"']'");
          if (IsPunct(u"[")) ++depth;
          if (IsPunct(u"]")) --depth;
          Advance();
        }
        Advance();
      }
      ExpectWord(u"of");
      ParseType();
      return u"array";
    }
    std::u16string name = TakeTypeName();
    // The length in string[20] is parsed as an expression and discarded.
    if (EqualsAsciiNoCase(name, u"string") && AcceptPunct(u"[")) {  // string[20]
      ParseExpression();
      ExpectPunct(u"]");
    }
    return name;
  }

  // The guard makes nested routines spend nesting budget. The body holds, in order: Result
  // declared with the typed default of the return type, the local declarations including nested
  // routines, the begin ... end block, and a return of Result at the end token. routines_ holds
  // this routine only while its body is parsed, which ResultTarget and ParseExit consult; a
  // forward declaration returns before the push.
  StmtPtr ParseRoutine() {
    DepthGuard guard(*this, Cur().pos);
    auto f = std::make_unique<FunctionStmt>(Cur().pos);
    bool isFunction = IsWord(u"function");
    f->isProcedure = !isFunction;
    Advance();
    f->name = ExpectIdentifier();
    if (AcceptPunct(u"(")) {
      if (!IsPunct(u")")) {
        do {
          ParseParamGroup(f->params);
        } while (AcceptPunct(u";"));
      }
      ExpectPunct(u")");
    }
    std::u16string resultType;
    if (isFunction && AcceptPunct(u":")) resultType = ParseType();
    ExpectPunct(u";");
    if (AcceptWord(u"forward")) {
      ExpectPunct(u";");
      return nullptr;  // the body comes later; declarations are hoisted anyway
    }
    routines_.push_back(Routine{f->name, isFunction});
    f->body = std::make_unique<BlockStmt>(f->pos);
    auto& body = f->body->body;
    if (isFunction) {
      ExprPtr init = TypedDefault(f->pos, resultType);
      body.push_back(Declare(f->pos, u"Result", std::move(init)));
    }
    while (ParseDeclarations(body)) {
    }
    if (!IsWord(u"begin")) Expected(u"'begin'");
    StmtPtr block = ParseCompound();
    // Previous is the end token ParseCompound has just consumed, so the implicit return points at
    // it.
    SourcePos endPos = Previous().pos;
    body.push_back(std::move(block));
    if (isFunction) {
      auto ret = std::make_unique<JumpStmt>(StmtKind::Return, endPos);
      ret->value = Name(endPos, u"Result");
      body.push_back(std::move(ret));
    }
    routines_.pop_back();
    ExpectPunct(u";");
    return f;
  }

  // [var|const|out] a, b [: type] [= default]
  void ParseParamGroup(std::vector<Param>& params) {
    // var and out parameters are passed by reference; const and unmarked ones by value. The type
    // is parsed and ignored. A default needs a group of one name, so a, b: integer = 1 is refused.
    bool byRef = false;
    if (AcceptWord(u"var") || AcceptWord(u"out")) {
      byRef = true;
    } else {
      AcceptWord(u"const");
    }
    size_t first = params.size();
    do {
      Param p;
      p.name = ExpectIdentifier();
      p.byRef = byRef;
      params.push_back(std::move(p));
    } while (AcceptPunct(u","));
    if (AcceptPunct(u":")) ParseType();
    if (AcceptPunct(u"=")) {
      if (params.size() - first > 1) Fail(u"Only one parameter can have a default value");
      params.back().defaultValue = ParseExpression();
    }
  }

  // --- statements
  std::vector<StmtPtr> ParseStatements(std::initializer_list<const char16_t*> enders) {
    // Reads statements separated by ';' up to any of the enders, which is left for the caller to
    // consume. Empty statements are dropped, so begin ; ; end yields an empty body. Reaching end
    // of text reports the first ender as expected, and a statement not followed by ';' must be
    // followed by an ender.
    std::vector<StmtPtr> body;
    for (;;) {
      if (IsAnyWord(enders)) break;
      if (AtEnd()) Expected((u"'" + std::u16string(*enders.begin()) + u"'").c_str());
      StmtPtr s = ParseStatement();
      if (s->kind != StmtKind::Empty) body.push_back(std::move(s));
      if (!AcceptPunct(u";")) {
        if (!IsAnyWord(enders)) Expected(u"';'");
        break;
      }
    }
    return body;
  }

  StmtPtr ParseCompound() {
    auto block = std::make_unique<BlockStmt>(Cur().pos);
    ExpectWord(u"begin");
    block->body = ParseStatements({u"end"});
    ExpectWord(u"end");
    return block;
  }

  StmtPtr ParseStatement() {
    // Each statement spends one level of nesting budget. Terminator words and ';' give an Empty
    // statement without consuming anything, which is how if c then else x leaves then empty.
    DepthGuard guard(*this, Cur().pos);
    SourcePos pos = Cur().pos;
    if (IsPunct(u";") || AtEnd() ||
        IsAnyWord({u"end", u"until", u"except", u"finally", u"else", u"otherwise"})) {
      return std::make_unique<Stmt>(StmtKind::Empty, pos);
    }
    // Keywords are dispatched only when the word is reserved; anything else, including an
    // unreserved word, is parsed as an expression.
    if (Cur().type == TokenType::Identifier && IsReserved(Cur().text)) {
      if (IsWord(u"begin")) return ParseCompound();
      if (IsWord(u"if")) return ParseIf();
      if (IsWord(u"while")) return ParseWhile();
      if (IsWord(u"repeat")) return ParseRepeat();
      if (IsWord(u"for")) return ParseFor();
      if (IsWord(u"case")) return ParseCase();
      if (IsWord(u"try")) return ParseTry();
      if (IsWord(u"raise")) return ParseRaise();
      if (AcceptWord(u"break")) return std::make_unique<JumpStmt>(StmtKind::Break, pos);
      if (AcceptWord(u"continue")) return std::make_unique<JumpStmt>(StmtKind::Continue, pos);
      if (AcceptWord(u"exit")) return ParseExit(pos);
    }
    ExprPtr e = ParseExpression();
    // An assignment checks its target before consuming ':=' and redirects the current function's
    // own name to Result. Only calls, names and member accesses may stand alone as statements, so
    // 1 + 2; is refused.
    if (IsPunct(u":=")) {
      CheckTarget(*e);
      Advance();
      ExprPtr value = ParseExpression();
      return Assign(pos, ResultTarget(std::move(e)), std::move(value));
    }
    if (e->kind != ExprKind::Call && e->kind != ExprKind::Name && e->kind != ExprKind::Member) {
      throw ScriptError(u"Statement expected", pos);
    }
    return std::make_unique<ExprStmt>(pos, std::move(e));
  }

  // Inside a function, assigning to its own name sets Result.
  ExprPtr ResultTarget(ExprPtr target) {
    // This applies only to a bare name equal to the innermost routine's name, ignoring case, and
    // only when that routine is a function. Inside function Sum, Sum := 3 assigns Result, while
    // Sum[0] := 3 is an index target and is left as is.
    if (target->kind == ExprKind::Name && !routines_.empty() && routines_.back().isFunction &&
        EqualsAsciiNoCase(static_cast<NameExpr&>(*target).name, routines_.back().name)) {
      return Name(target->pos, u"Result");
    }
    return target;
  }

  StmtPtr ParseExit(SourcePos pos) {
    // In a function, exit returns Result unless a value is given. exit(v) outside a function
    // fails, while exit and exit() are allowed anywhere.
    auto s = std::make_unique<JumpStmt>(StmtKind::Return, pos);
    bool inFunction = !routines_.empty() && routines_.back().isFunction;
    if (AcceptPunct(u"(")) {
      if (!IsPunct(u")")) {
        if (!inFunction) Fail(u"Only a function can exit with a value");
        s->value = ParseExpression();
      }
      ExpectPunct(u")");
    }
    if (!s->value && inFunction) s->value = Name(pos, u"Result");
    return s;
  }

  // An inner if takes the else first, so an else belongs to the nearest if.
  StmtPtr ParseIf() {
    auto s = std::make_unique<IfStmt>(Cur().pos);
    Advance();
    s->cond = ParseExpression();
    ExpectWord(u"then");
    s->then = ParseStatement();
    if (AcceptWord(u"else")) s->otherwise = ParseStatement();
    return s;
  }

  StmtPtr ParseWhile() {
    auto s = std::make_unique<WhileStmt>(Cur().pos);
    Advance();
    s->cond = ParseExpression();
    ExpectWord(u"do");
    s->body = ParseStatement();
    return s;
  }

  // The until condition is negated because DoWhile repeats while its condition holds. Unary folds
  // only Negate, so the Not always stays a node.
  StmtPtr ParseRepeat() {
    auto s = std::make_unique<DoWhileStmt>(Cur().pos);
    Advance();
    auto body = std::make_unique<BlockStmt>(s->pos);
    body->body = ParseStatements({u"until"});
    ExpectWord(u"until");
    s->body = std::move(body);
    SourcePos condPos = Cur().pos;
    s->cond = Unary(condPos, UnaryOp::Not, ParseExpression());
    return s;
  }

  // downto passes a literal step of -1, so BuildCountedFor tests >= and decrements; to passes no
  // step. The loop variable is assigned, not declared.
  StmtPtr ParseFor() {
    SourcePos pos = Cur().pos;
    Advance();
    SourcePos varPos = Cur().pos;
    std::u16string var = ExpectIdentifier();
    ExpectPunct(u":=");
    ExprPtr first = ParseExpression();
    int direction = 1;
    if (AcceptWord(u"downto")) {
      direction = -1;
    } else {
      ExpectWord(u"to");
    }
    ExprPtr last = ParseExpression();
    ExpectWord(u"do");
    StmtPtr body = ParseStatement();
    ExprPtr step = direction < 0 ? Literal(pos, Value(-1)) : nullptr;
    return BuildCountedFor(pos, var, varPos, std::move(first), std::move(last), std::move(step),
                           std::move(body));
  }

  // Arms look like 1, 3..5: stmt. After else or otherwise, the statements up to end are the
  // default and the loop stops, so no arm may follow. The ';' after an arm is optional before end,
  // else or otherwise.
  StmtPtr ParseCase() {
    SourcePos pos = Cur().pos;
    Advance();
    ExprPtr subject = ParseExpression();
    ExpectWord(u"of");
    std::vector<CaseArm> arms;
    StmtPtr otherwise;
    while (!IsWord(u"end")) {
      if (AtEnd()) Expected(u"'end'");
      if (AcceptWord(u"else") || AcceptWord(u"otherwise")) {
        auto block = std::make_unique<BlockStmt>(Previous().pos);
        block->body = ParseStatements({u"end"});
        otherwise = std::move(block);
        break;
      }
      CaseArm arm;
      arm.pos = Cur().pos;
      do {
        CaseLabel label;
        label.value = ParseExpression();
        if (AcceptPunct(u"..")) {
          label.kind = CaseLabel::Kind::Range;
          label.upper = ParseExpression();
        }
        arm.labels.push_back(std::move(label));
      } while (AcceptPunct(u","));
      ExpectPunct(u":");
      arm.body = ParseStatement();
      arms.push_back(std::move(arm));
      if (!AcceptPunct(u";") && !IsWord(u"end") && !IsWord(u"else") && !IsWord(u"otherwise")) {
        Expected(u"';'");
      }
    }
    ExpectWord(u"end");
    return BuildCase(pos, std::move(subject), std::move(arms), std::move(otherwise));
  }

  // A try has either finally or except, never both. For except, a fresh hidden name becomes the
  // catch variable and stays on caught_ only while the handler is parsed. Inside it, a bare raise
  // and ExceptionMessage refer to that exception.
  StmtPtr ParseTry() {
    auto s = std::make_unique<TryStmt>(Cur().pos);
    Advance();
    auto body = std::make_unique<BlockStmt>(s->pos);
    body->body = ParseStatements({u"except", u"finally"});
    s->body = std::move(body);
    if (IsWord(u"finally")) {
      auto fin = std::make_unique<BlockStmt>(Cur().pos);
      Advance();
      fin->body = ParseStatements({u"end"});
      s->finalizer = std::move(fin);
    } else {
      auto handler = std::make_unique<BlockStmt>(Cur().pos);
      ExpectWord(u"except");
      s->catchName = NewTemp(u"exception");
      caught_.push_back({s->catchName, u""});
      if (IsWord(u"on")) {
        handler->body.push_back(ParseOnHandlers());
      } else {
        handler->body = ParseStatements({u"end"});
      }
      caught_.pop_back();
      s->handler = std::move(handler);
    }
    ExpectWord(u"end");
    return s;
  }

  // on [E:] Type do stmt; ... [else stmts]. Every error is a message, so whatever its type the
  // first handler takes it; the later ones are checked for syntax only.
  StmtPtr ParseOnHandlers() {
    // An alias is recognised by an identifier followed by ':'. The exception type is a single
    // identifier, consumed and ignored. The alias is set only while that handler's statement is
    // parsed. Without a ';' after a handler the loop stops, so the next token must be else or the
    // end that ParseTry expects.
    StmtPtr first;
    while (AcceptWord(u"on")) {
      std::u16string alias;
      if (IsIdentifier() && IsPunctToken(Ahead(1), u":")) {
        alias = ExpectIdentifier();
        Advance();
      }
      ExpectIdentifier();
      ExpectWord(u"do");
      caught_.back().alias = alias;  // "E" of "on E: Exception do"
      StmtPtr s = ParseStatement();
      caught_.back().alias.clear();
      if (!first) first = std::move(s);
      if (!AcceptPunct(u";")) break;
    }
    if (AcceptWord(u"else")) {
      std::vector<StmtPtr> rest = ParseStatements({u"end"});
      if (!first) {
        auto block = std::make_unique<BlockStmt>(Cur().pos);
        block->body = std::move(rest);
        first = std::move(block);
      }
    }
    if (!first) first = std::make_unique<BlockStmt>(Cur().pos);
    return first;
  }

  // raise;  raise 'text';  raise Exception.Create('text');
  StmtPtr ParseRaise() {
    // A bare raise is recognised by what may follow a statement; it rethrows the innermost
    // handler's hidden variable and is refused outside except. For Name.Create(...) with an
    // exception-class name, the first argument itself is thrown, or an empty string when there are
    // no arguments; extra arguments are dropped. Any other expression is thrown as is.
    SourcePos pos = Cur().pos;
    Advance();
    if (IsPunct(u";") || IsWord(u"end") || AtEnd() || IsWord(u"else") || IsWord(u"until")) {
      if (caught_.empty()) Fail(u"'raise' without an exception outside 'except'");
      return std::make_unique<ThrowStmt>(pos, Name(pos, caught_.back().hidden));
    }
    ExprPtr e = ParseExpression();
    if (e->kind == ExprKind::Call) {
      auto& call = static_cast<CallExpr&>(*e);
      if (call.callee->kind == ExprKind::Member) {
        auto& m = static_cast<MemberExpr&>(*call.callee);
        if (EqualsAsciiNoCase(m.name, u"Create") && m.object->kind == ExprKind::Name &&
            IsExceptionClass(static_cast<NameExpr&>(*m.object).name)) {
          ExprPtr message =
              call.args.empty() ? Literal(pos, Value(std::u16string())) : std::move(call.args[0]);
          return std::make_unique<ThrowStmt>(pos, std::move(message));
        }
      }
    }
    return std::make_unique<ThrowStmt>(pos, std::move(e));
  }

  // Any name starting with E or e counts: Exception and EConvertError do, MyError does not.
  static bool IsExceptionClass(const std::u16string& name) {
    return !name.empty() && (name[0] == 'E' || name[0] == 'e');
  }

  // --- expressions
  ExprPtr ParseExpression() override { return ParseOperators(0, kExpressionLevels); }

  // a[i, j] is a[i][j]
  ExprPtr ParseIndexSuffix(SourcePos pos, ExprPtr e) override {
    // Each comma-separated index wraps the expression built so far, with depth one over the deeper
    // of the two; a single ']' closes the whole list.
    do {
      ExprPtr index = ParseExpression();
      int depth = std::max(Deeper(*e), Deeper(*index));
      e = std::make_unique<IndexExpr>(pos, std::move(e), std::move(index));
      e->depth = depth;
    } while (AcceptPunct(u","));
    ExpectPunct(u"]");
    return e;
  }

  // ExceptionMessage inside a handler is the message it holds.
  ExprPtr ParseNameReference(SourcePos pos) override {
    // The base result is treated as a NameExpr. ExceptionMessage, in any case, is renamed to the
    // innermost handler's hidden variable; outside a handler it stays an ordinary name.
    ExprPtr e = ExpressionParser::ParseNameReference(pos);
    std::u16string& name = static_cast<NameExpr&>(*e).name;
    if (EqualsAsciiNoCase(name, u"ExceptionMessage") && !caught_.empty())
      name = caught_.back().hidden;
    return e;
  }

  // Stack of the routines being parsed, innermost last.
  std::vector<Routine> routines_;
};

}  // namespace

// The front end is a function-local static, built on the first call and shared after that; each
// Parse call makes a new lexer and parser.
const FrontEnd& PascalFrontEnd() {
  static const GrammarFrontEnd<PascalParser, LexPascal> front(u"pascal");
  return front;
}

}  // namespace bv::script
