// Parser of the js grammar: the brace statements plus var/let/const, function declarations,
// import and for (x in array). A line break may stand for ";".
#include "engine/brace_lexer.h"
#include "engine/brace_parser.h"
#include "engine/convert.h"
#include "engine/front_end.h"

namespace bv::script {

namespace {

using namespace ast;

// Words handed to the grammar as reserved; a {name} shorthand property with one of them is
// rejected.
const char16_t* const kReserved[] = {
    u"var",      u"let",    u"const", u"function", u"if",        u"else",    u"for",
    u"in",       u"while",  u"do",    u"switch",   u"case",      u"default", u"break",
    u"continue", u"return", u"try",   u"catch",    u"finally",   u"throw",   u"new",
    u"true",     u"false",  u"null",  u"import",   u"undefined",
};

// The literal words and the values they stand for; undefined is read as the Empty value.
const LiteralWord kLiterals[] = {
    {u"true", LiteralWord::Is::True},
    {u"false", LiteralWord::Is::False},
    {u"null", LiteralWord::Is::Null},
    {u"undefined", LiteralWord::Is::Empty},
};
// Built once from the two tables with square brackets for indexing and shared by every JsParser.
const ExpressionGrammar kGrammar = BraceGrammar(kReserved, kLiterals, kSquareBrackets);

class JsParser final : public BraceParser {
 public:
  explicit JsParser(TokenList tokens) : BraceParser(std::move(tokens), kGrammar, true) {}

 private:
  bool AtVar() const { return IsWord(u"var") || IsWord(u"let") || IsWord(u"const"); }

  // Returns nullptr when neither var/let/const, function nor import starts here. Declarations and
  // imports end with EndStatement; a function declaration ends with its own body block.
  StmtPtr ParseOwnStatement(SourcePos pos) override {
    if (AtVar()) {
      StmtPtr s = ParseVar();
      EndStatement();
      return s;
    }
    if (IsWord(u"function")) return ParseFunction();
    if (AcceptWord(u"import")) {
      StmtPtr s = TakeImport(pos);
      EndStatement();
      return s;
    }
    return nullptr;
  }

  // Each name may take "= value", read as an assignment expression so that a comma starts the next
  // name.
  StmtPtr ParseVar() {
    SourcePos pos = Cur().pos;
    bool isConst = IsWord(u"const");
    Advance();
    return ParseNameList(pos, isConst, [this](VarDecl& d) {
      if (AcceptPunct(u"=")) d.init = ParseAssignment();
    });
  }

  // Parsing continues after "(" in FinishFunction, inside a fresh frame so that function
  // expressions written in the body land in this function.
  StmtPtr ParseFunction() {
    auto f = std::make_unique<FunctionStmt>(Cur().pos);
    Advance();
    f->name = ExpectIdentifier();
    ExpectPunct(u"(");
    return WithLifted([&] { return FinishFunction(std::move(f)); });
  }

 public:
  // Function expressions and arrow functions become functions of the function (or the unit)
  // they are written in, under a name no script can write; their value is that name.
  ast::Unit ParseUnit() {
    // The unit gets its own frame, so function values written at the top level are appended after
    // the unit's own statements.
    lifted_.emplace_back();
    ast::Unit unit = BraceParser::ParseUnit();
    for (auto& f : lifted_.back())
      unit.body.push_back(std::move(f));
    lifted_.pop_back();
    return unit;
  }

 private:
  template <class Parse>
  StmtPtr WithLifted(Parse parse) {
    lifted_.emplace_back();
    StmtPtr s = parse();
    auto& body = static_cast<FunctionStmt&>(*s).body->body;
    for (auto& f : lifted_.back())
      body.push_back(std::move(f));
    lifted_.pop_back();
    return s;
  }

  ExprPtr Lift(SourcePos pos, std::unique_ptr<FunctionStmt> f) {
    // The name joins unit, line and column, as " function " + unit + ":" + line + ":" + col; the
    // leading blank keeps any identifier from spelling it.
    f->name = u" function " + FormatTempNumber(pos.unit) + u":" + FormatTempNumber(pos.line) +
              u":" + FormatTempNumber(pos.col);
    // The expression's value is the name as a string literal; the function itself joins the
    // innermost frame, that is, the body of the enclosing function or unit.
    ExprPtr value = Literal(pos, Value(f->name));
    lifted_.back().push_back(std::move(f));
    return value;
  }

  // After "=>": a block, or an expression that is the result.
  ExprPtr FinishArrow(SourcePos pos, std::vector<Param> params) {
    auto f = std::make_unique<FunctionStmt>(pos);
    f->params = std::move(params);
    // An expression body becomes a block holding one return of that expression, so x => x + 1 and
    // x => { return x + 1; } end up the same.
    StmtPtr done = WithLifted([&]() -> StmtPtr {
      if (IsPunct(u"{")) {
        f->body = ParseBlock();
      } else {
        f->body = std::make_unique<BlockStmt>(Cur().pos);
        auto ret = std::make_unique<JumpStmt>(StmtKind::Return, Cur().pos);
        ret->value = ParseAssignment();
        f->body->body.push_back(std::move(ret));
      }
      return std::move(f);
    });
    // WithLifted yields a StmtPtr, so the pointer is released and cast back to FunctionStmt for
    // Lift.
    return Lift(pos, std::unique_ptr<FunctionStmt>(static_cast<FunctionStmt*>(done.release())));
  }

  // An expression read inside "(...)" as an arrow function's parameter: x or x = default.
  Param AsParameter(ExprPtr e) {
    Param p;
    // Only plain "=" with a bare name on the left is a default, as in (a, b = 1) => ...; any other
    // expression except a bare name fails.
    if (e->kind == ExprKind::Assign && !static_cast<AssignExpr&>(*e).compound &&
        static_cast<AssignExpr&>(*e).target->kind == ExprKind::Name) {
      auto& a = static_cast<AssignExpr&>(*e);
      p.name = static_cast<NameExpr&>(*a.target).name;
      p.defaultValue = std::move(a.value);
      return p;
    }
    if (e->kind != ExprKind::Name) Fail(u"Parameter name expected");
    p.name = static_cast<NameExpr&>(*e).name;
    return p;
  }

  // {key: value, 'key': value, 1: value} as a call the compiler turns into a dictionary.
  ExprPtr ParseOwnPrimary(SourcePos pos) override {
    if (!AcceptPunct(u"{")) return nullptr;
    std::vector<ExprPtr> args;
    while (!AcceptPunct(u"}")) {
      SourcePos keyPos = Cur().pos;
      if (Cur().type == TokenType::Identifier) {
        std::u16string name = Cur().text;
        Advance();
        args.push_back(Literal(keyPos, Value(name)));
        if (!IsPunct(u":")) {  // {name}: the variable's value under its name
          if (IsReserved(name)) Expected(u"':'");
          args.push_back(Name(keyPos, name));
          // After a comma the loop tests for "}" again, so a trailing comma is allowed.
          if (!AcceptPunct(u",")) {
            ExpectPunct(u"}");
            break;
          }
          continue;
        }
      } else if (Cur().type == TokenType::String) {
        args.push_back(Literal(keyPos, Value(Cur().text)));
        Advance();
      } else if (Cur().type == TokenType::Number) {
        args.push_back(Literal(keyPos, Value(ToText(Cur().number))));
        Advance();
      } else {
        Expected(u"Property name");
      }
      ExpectPunct(u":");
      args.push_back(ParseAssignment());
      if (!AcceptPunct(u",")) {
        ExpectPunct(u"}");
        break;
      }
    }
    return Call(pos, u" object", std::move(args));
  }

  // The "(" is already read. "()" must begin an arrow; a comma after the first expression makes a
  // parameter list; a single expression is a one-parameter arrow only if "=>" follows the ")",
  // otherwise it is returned as it is.
  ExprPtr ParseParenthesized(SourcePos pos) override {
    if (AcceptPunct(u")")) {  // () => ...
      ExpectPunct(u"=>");
      return FinishArrow(pos, {});
    }
    ExprPtr inner = ParseExpression();
    // From here the text is committed to an arrow: each item must be a parameter, then ")" and
    // "=>" must follow.
    if (IsPunct(u",")) {  // (a, b) => ...
      std::vector<Param> params;
      params.push_back(AsParameter(std::move(inner)));
      while (AcceptPunct(u","))
        params.push_back(AsParameter(ParseAssignment()));
      ExpectPunct(u")");
      ExpectPunct(u"=>");
      return FinishArrow(pos, std::move(params));
    }
    ExpectPunct(u")");
    if (AcceptPunct(u"=>")) {
      std::vector<Param> params;
      params.push_back(AsParameter(std::move(inner)));
      return FinishArrow(pos, std::move(params));
    }
    return inner;
  }

  // for (init; cond; step) or for ([var] name in array)
  StmtPtr ParseFor() override {
    SourcePos pos = Cur().pos;
    Advance();
    ExpectPunct(u"(");
    StmtPtr init;
    if (AtVar()) {
      auto var = std::make_unique<VarStmt>(Cur().pos);
      Advance();
      do {
        VarDecl d;
        d.pos = Cur().pos;
        d.name = ExpectIdentifier();
        // Only the first declared name can be the loop variable of for-in or for-of; once a name
        // is in the list, "in" and "of" are no longer looked for.
        if (var->vars.empty() && AcceptWord(u"in")) return FinishForIn(pos, d.name, true);
        if (var->vars.empty() && AcceptWord(u"of")) return FinishForOf(pos, d.name, true);
        if (AcceptPunct(u"=")) d.init = ParseAssignment();
        var->vars.push_back(std::move(d));
      } while (AcceptPunct(u","));
      init = std::move(var);
    } else if (!IsPunct(u";")) {
      SourcePos exprPos = Cur().pos;
      ExprPtr e = ParseExpression();
      // Without var, for-in and for-of need a bare name before "in" or "of"; any other expression
      // is the init clause of a counting loop.
      if (e->kind == ExprKind::Name && AcceptWord(u"in")) {
        return FinishForIn(pos, static_cast<NameExpr&>(*e).name, false);
      }
      if (e->kind == ExprKind::Name && AcceptWord(u"of")) {
        return FinishForOf(pos, static_cast<NameExpr&>(*e).name, false);
      }
      init = std::make_unique<ExprStmt>(exprPos, std::move(e));
    }
    // init stays empty for "for (;", and FinishFor reads the rest of the header and the body.
    return FinishFor(pos, std::move(init));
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

  // for (x of a) body: { items = a; for (i in items) { x = items[i]; body } }, the array taken
  // once at the start.
  StmtPtr FinishForOf(SourcePos pos, std::u16string name, bool declares) {
    const std::u16string items = NewTemp(u"of");
    const std::u16string index = NewTemp(u"index");
    auto block = std::make_unique<BlockStmt>(pos);
    // With var/let/const the variable is declared once in the surrounding block, before the loop.
    if (declares) block->body.push_back(Declare(pos, name, nullptr));
    block->body.push_back(Declare(pos, items, ParseExpression()));
    ExpectPunct(u")");
    auto loop = std::make_unique<ForInStmt>(pos);
    loop->name = index;
    loop->declares = true;
    loop->collection = Name(pos, items);
    auto item = std::make_unique<IndexExpr>(pos, Name(pos, items), Name(pos, index));
    item->depth = 2;
    auto assign = std::make_unique<AssignExpr>(pos, Name(pos, name), std::move(item));
    assign->depth = 3;
    std::vector<StmtPtr> rest;
    rest.push_back(ParseStatement());
    // Each pass first assigns items[index] to the variable, then runs the written body.
    loop->body = BlockOf(pos, std::make_unique<ExprStmt>(pos, std::move(assign)), std::move(rest));
    block->body.push_back(std::move(loop));
    return block;
  }

  void ParseCatch(TryStmt& s) override {
    // The binding is optional: "catch { ... }" reads with no name.
    if (AcceptPunct(u"(")) {
      s.catchName = ExpectIdentifier();
      ExpectPunct(u")");
    }
    s.handler = ParseBlock();
  }

  ExprPtr ParseNameReference(SourcePos pos) override {
    if (AcceptWord(u"function")) {  // function [name](params) { ... } as a value
      auto f = std::make_unique<FunctionStmt>(pos);
      // The name is read and dropped, so the body cannot call the function by it.
      if (IsIdentifier()) Advance();  // its own name is not visible to it
      ExpectPunct(u"(");
      StmtPtr done = WithLifted([&] { return FinishFunction(std::move(f)); });
      return Lift(pos, std::unique_ptr<FunctionStmt>(static_cast<FunctionStmt*>(done.release())));
    }
    // typeof becomes a call to a function named typeof with the following prefixed expression as
    // its only argument.
    if (AcceptWord(u"typeof")) {
      std::vector<ExprPtr> operand;
      operand.push_back(ParsePrefixed());
      return Call(pos, u"typeof", std::move(operand));
    }
    std::u16string name = ExpectIdentifier();
    // A single name followed by "=>" is an arrow function with that one parameter.
    if (AcceptPunct(u"=>")) {  // x => ...
      std::vector<Param> params(1);
      params[0].name = std::move(name);
      return FinishArrow(pos, std::move(params));
    }
    return Name(pos, name);
  }

  // A frame is pushed by ParseUnit and by WithLifted and popped when their parse ends; Lift always
  // adds to the last one.
  std::vector<std::vector<StmtPtr>> lifted_;  // per function being read, innermost last
};

}  // namespace

const FrontEnd& JsFrontEnd() {
  // Built on the first call and shared by all callers afterwards.
  static const GrammarFrontEnd<JsParser, LexJs> front(u"js");
  return front;
}

}  // namespace bv::script
