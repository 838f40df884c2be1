// Parser of the js grammar: the brace statements plus var/let/const, function declarations,
// import and for (x in array). A line break may stand for ";".
#include "engine/brace_lexer.h"
#include "engine/brace_parser.h"
#include "engine/front_end.h"

namespace bv::script {

namespace {

using namespace ast;

const char16_t* const kReserved[] = {
    u"var",      u"let",    u"const", u"function", u"if",        u"else",    u"for",
    u"in",       u"while",  u"do",    u"switch",   u"case",      u"default", u"break",
    u"continue", u"return", u"try",   u"catch",    u"finally",   u"throw",   u"new",
    u"true",     u"false",  u"null",  u"import",   u"undefined",
};

const LiteralWord kLiterals[] = {
    {u"true", LiteralWord::Is::True},
    {u"false", LiteralWord::Is::False},
    {u"null", LiteralWord::Is::Null},
    {u"undefined", LiteralWord::Is::Empty},
};
const ExpressionGrammar kGrammar = BraceGrammar(kReserved, kLiterals, kSquareBrackets);

class JsParser final : public BraceParser {
 public:
  explicit JsParser(TokenList tokens) : BraceParser(std::move(tokens), kGrammar, true) {}

 private:
  bool AtVar() const { return IsWord(u"var") || IsWord(u"let") || IsWord(u"const"); }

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

  StmtPtr ParseVar() {
    SourcePos pos = Cur().pos;
    bool isConst = IsWord(u"const");
    Advance();
    return ParseNameList(pos, isConst, [this](VarDecl& d) {
      if (AcceptPunct(u"=")) d.init = ParseAssignment();
    });
  }

  StmtPtr ParseFunction() {
    auto f = std::make_unique<FunctionStmt>(Cur().pos);
    Advance();
    f->name = ExpectIdentifier();
    ExpectPunct(u"(");
    return FinishFunction(std::move(f));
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
        if (var->vars.empty() && AcceptWord(u"in")) return FinishForIn(pos, d.name, true);
        if (AcceptPunct(u"=")) d.init = ParseAssignment();
        var->vars.push_back(std::move(d));
      } while (AcceptPunct(u","));
      init = std::move(var);
    } else if (!IsPunct(u";")) {
      SourcePos exprPos = Cur().pos;
      ExprPtr e = ParseExpression();
      if (e->kind == ExprKind::Name && AcceptWord(u"in")) {
        return FinishForIn(pos, static_cast<NameExpr&>(*e).name, false);
      }
      init = std::make_unique<ExprStmt>(exprPos, std::move(e));
    }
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

  void ParseCatch(TryStmt& s) override {
    if (AcceptPunct(u"(")) {
      s.catchName = ExpectIdentifier();
      ExpectPunct(u")");
    }
    s.handler = ParseBlock();
  }

  ExprPtr ParseNameReference(SourcePos pos) override {
    if (IsWord(u"function")) Fail(u"Function expressions are not supported");
    if (AcceptWord(u"typeof")) {
      std::vector<ExprPtr> operand;
      operand.push_back(ParsePrefixed());
      return Call(pos, u"typeof", std::move(operand));
    }
    return BraceParser::ParseNameReference(pos);
  }
};

}  // namespace

const FrontEnd& JsFrontEnd() {
  static const GrammarFrontEnd<JsParser, LexJs> front(u"js");
  return front;
}

}  // namespace bv::script
