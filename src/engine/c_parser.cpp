// Parser of the c grammar: the brace statements plus declarations, which start with a type word
// (int, double, string, bool, variant, ...) or with two names in a row ("TInfo info"); a type, a
// name and "(" begin a function. Types only give a declared variable its starting value.
#include "engine/brace_lexer.h"
#include "engine/brace_parser.h"
#include "engine/front_end.h"

namespace bv::script {

namespace {

using namespace ast;

// A run of these words gives the type of its last one, so "unsigned int" gives "int".
const char16_t* const kTypes[] = {
    u"int",     u"long", u"short", u"double", u"float", u"string",   u"bool",   u"boolean",
    u"variant", u"char", u"void",  u"var",    u"auto",  u"unsigned", u"signed",
};

// Type words are reserved as well, through IsReserved below, without being listed here.
const char16_t* const kReserved[] = {
    u"if",    u"else",     u"for",    u"while", u"do",      u"switch",  u"case",     u"default",
    u"break", u"continue", u"return", u"try",   u"catch",   u"finally", u"throw",    u"new",
    u"true",  u"false",    u"null",   u"NULL",  u"nullptr", u"const",   u"#include",
};

const LiteralWord kLiterals[] = {
    {u"true", LiteralWord::Is::True},    {u"false", LiteralWord::Is::False},
    {u"null", LiteralWord::Is::Null},    {u"NULL", LiteralWord::Is::Null},
    {u"nullptr", LiteralWord::Is::Null},
};
// Both [..] and {..} make array literals, so int a[] = {1, 2} works.
const Brackets kArrays[] = {{u"[", u"]"}, {u"{", u"}"}};
const ExpressionGrammar kGrammar = BraceGrammar(kReserved, kLiterals, kArrays);

class CParser final : public BraceParser {
 public:
  explicit CParser(TokenList tokens) : BraceParser(std::move(tokens), kGrammar, false) {}

 private:
  bool IsReserved(const std::u16string& word) const override {
    return BraceParser::IsReserved(word) || IsTypeWord(word);
  }
  static bool IsTypeWord(const std::u16string& word) {
    for (const char16_t* t : kTypes) {
      if (word == t) return true;
    }
    return false;
  }

  // At a declaration: [const] type-word ...  or  Name Name
  bool AtDeclaration() const {
    // A leading "const" is skipped before looking for the type.
    size_t i = 0;
    if (IsWordToken(Ahead(0), u"const")) i = 1;
    const Token& t = Ahead(i);
    if (t.type != TokenType::Identifier) return false;
    if (IsTypeWord(t.text)) return true;
    const Token& next = Ahead(i + 1);
    // Two non-reserved names in a row, as "TInfo info"; "x = y" does not match because "=" is
    // punctuation.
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
    // Pointer and reference marks after the type are read and dropped.
    while (AcceptPunct(u"*") || AcceptPunct(u"&")) {
    }
    return type;
  }

  StmtPtr ParseOwnStatement(SourcePos pos) override {
    if (AtDeclaration()) return ParseDeclaration();
    // A bare "throw;" rethrows: it reads as throwing the variable of the innermost catch being
    // parsed.
    if (IsWord(u"throw") && IsPunctToken(Ahead(1), u";")) {
      Advance();
      if (caught_.empty()) Fail(u"'throw' without an exception outside 'catch'");
      Advance();
      return std::make_unique<ThrowStmt>(pos, Name(pos, caught_.back().hidden));
    }
    if (AcceptWord(u"#include")) return TakeImport(pos);
    return nullptr;
  }

  // int a = 1, b[10], c;   or   int f(int x, string &y = "d") { ... }
  StmtPtr ParseDeclaration() {
    SourcePos pos = Cur().pos;
    bool isConst = IsWord(u"const");
    std::u16string type = ParseType();
    // A name followed by "(" turns the declaration into a function.
    if (IsIdentifier() && IsPunctToken(Ahead(1), u"(")) return ParseFunction(pos, type);
    StmtPtr s = ParseVariables(pos, type, isConst);
    EndStatement();
    return s;
  }

  StmtPtr ParseVariables(SourcePos pos, const std::u16string& type, bool isConst) {
    std::vector<StmtPtr> sizing;
    // The callback runs for each declared name and may queue a sizing statement for it.
    StmtPtr decl = ParseNameList(pos, isConst, [&](VarDecl& d) {
      bool sized = false;
      if (AcceptPunct(u"[")) {
        d.init = std::make_unique<ArrayLiteralExpr>(d.pos);
        if (!IsPunct(u"]")) {
          // int a[n] holds the indexes 0..n-1
          ExprPtr size = ParseExpression();
          SourcePos p = size->pos;
          // The size n becomes the last index n - 1: int a[10] grows the array up to index 9.
          ExprPtr last = Binary(p, BinaryOp::Sub, std::move(size), Literal(p, Value(1)));
          sizing.push_back(GrowArray(d.pos, d.name, std::move(last)));
          sized = true;
        }
        ExpectPunct(u"]");
      }
      if (AcceptPunct(u"=")) {
        d.init = ParseAssignment();
        // int a[3] = [...]: the literal gives the items
        if (sized && d.init->kind == ExprKind::ArrayLiteral) sizing.pop_back();
      } else if (!d.init) {
        // With no initializer, the type gives the starting value.
        d.init = TypedDefault(d.pos, type);
      }
    });
    if (sizing.empty()) return decl;
    // The sizing statements follow the declaration inside one block.
    return BlockOf(pos, std::move(decl), std::move(sizing));
  }

  StmtPtr ParseFunction(SourcePos pos, const std::u16string& type) {
    auto f = std::make_unique<FunctionStmt>(pos);
    // A void return type makes the function a procedure.
    f->isProcedure = type == u"void";
    f->name = ExpectIdentifier();
    ExpectPunct(u"(");
    // f(void) is read as f().
    if (IsWord(u"void") && IsPunctToken(Ahead(1), u")")) Advance();
    return FinishFunction(std::move(f));
  }

  // [type [&]] [&]name[[]]
  void ParseParameter(Param& p) override {
    // The type is optional: "int x" and a bare "x" both work.
    if (AtDeclaration()) ParseTypeKeepingRef(p);
    if (AcceptPunct(u"&")) p.byRef = true;
    p.name = ExpectIdentifier();
    // An array parameter "a[]" is accepted and its brackets dropped.
    if (AcceptPunct(u"[")) ExpectPunct(u"]");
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

  StmtPtr ParseFor() override {
    SourcePos pos = Cur().pos;
    Advance();
    ExpectPunct(u"(");
    StmtPtr init;
    if (!IsPunct(u";")) {
      SourcePos p = Cur().pos;
      if (AtDeclaration()) {
        bool isConst = IsWord(u"const");
        std::u16string type = ParseType();
        // The declaration skips EndStatement because FinishFor expects the ";" itself.
        init = ParseVariables(p, type, isConst);
      } else {
        init = std::make_unique<ExprStmt>(p, ParseExpression());
      }
    }
    return FinishFor(pos, std::move(init));
  }

  // Labels stop below assignment, so "case x = 1:" is an error at the "=".
  ExprPtr ParseCaseLabel() override { return ParseConditional(); }

  // catch (Exception e) { }; catch (e), catch (...) and catch { } as well.
  void ParseCatch(TryStmt& s) override {
    // A fresh temporary name gives the exception a variable even when the catch names none; a
    // written name replaces it.
    s.catchName = NewTemp(u"exception");
    std::u16string alias;
    if (AcceptPunct(u"(")) {
      // catch (...) is read as three "." tokens.
      if (AcceptPunct(u".")) {
        ExpectPunct(u".");
        ExpectPunct(u".");
      } else {
        // A type is read only when two names follow, as in "Exception e"; a single name, as in
        // "(e)", is the variable.
        if (IsIdentifier() && Ahead(1).type == TokenType::Identifier) ParseType();
        while (AcceptPunct(u"&") || AcceptPunct(u"*")) {
        }
        if (IsIdentifier()) alias = ExpectIdentifier();
      }
      ExpectPunct(u")");
    }
    if (!alias.empty()) s.catchName = alias;
    // The entry lives only while the handler is parsed, so a bare "throw;" inside it knows what to
    // rethrow.
    caught_.push_back({s.catchName, u""});
    s.handler = ParseBlock();
    caught_.pop_back();
  }
};

}  // namespace

const FrontEnd& CFrontEnd() {
  // Built once on first call and then shared by every caller.
  static const GrammarFrontEnd<CParser, LexC> front(u"c");
  return front;
}

}  // namespace bv::script
