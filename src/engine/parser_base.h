// What every parser shares: a token cursor over the lexed text, the nesting guard, the names
// that hold a caught exception's message, and builders for the syntax-tree shapes statements
// lower to (case chains, counted loops, hidden temporaries).
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/ast.h"
#include "engine/front_end.h"
#include "engine/token.h"

namespace bv::script {

class ParserBase {
 protected:
  // ignoreCase (pascal, basic): words compare ignoring ASCII case.
  ParserBase(TokenList tokens, bool ignoreCase, std::span<const char16_t* const> reserved);
  virtual ~ParserBase() = default;
  // A word that cannot name a variable or function.
  virtual bool IsReserved(const std::u16string& word) const;

  // Counts toward kMaxNesting while it lives; `levels` is how much this step of the descent
  // costs (see the grammars' operator tables).
  class DepthGuard {
   public:
    DepthGuard(ParserBase& p, SourcePos pos, int levels = 1);
    ~DepthGuard() { p_.depth_ -= levels_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    ParserBase& p_;
    int levels_;
  };

  // --- token cursor
  const Token& Cur() const { return tokens_[at_]; }
  // Ahead and Previous need the whole lexed text (not a TokenSource).
  const Token& Ahead(size_t n) const {
    return at_ + n < tokens_.size() ? tokens_[at_ + n] : tokens_.back();
  }
  const Token& Previous() const { return tokens_[at_ - 1]; }
  void Advance() {
    if (source_) {
      if (!AtEnd()) tokens_[0] = source_->Next();
    } else if (at_ + 1 < tokens_.size()) {
      ++at_;
    }
  }
  bool AtEnd() const { return Cur().type == TokenType::End; }
  bool IsPunct(const char16_t* p) const { return IsPunctToken(Cur(), p); }
  bool IsWord(const char16_t* w) const { return IsWordToken(Cur(), w); }
  static bool IsPunctToken(const Token& t, const char16_t* p) {
    return t.type == TokenType::Punct && t.text[0] == p[0] && t.text == p;
  }
  bool IsWordToken(const Token& t, const char16_t* w) const;
  bool IsAnyWord(std::initializer_list<const char16_t*> words) const;
  bool AcceptPunct(const char16_t* p);
  bool AcceptWord(const char16_t* w);
  void ExpectPunct(const char16_t* p);
  void ExpectWord(const char16_t* w);
  std::u16string ExpectIdentifier();
  bool IsIdentifier() const {
    return Cur().type == TokenType::Identifier && !IsReserved(Cur().text);
  }
  [[noreturn]] void Fail(const std::u16string& message) const;
  [[noreturn]] void Expected(const char16_t* what) const;
  // A type's name, consumed; of Unit.TType the last part.
  std::u16string TakeTypeName();

  // name, name ...: one declaration of several names. `readRest` reads what follows each
  // name (array size, type, starting value); a constant must end up with a value.
  template <class ReadRest>
  std::unique_ptr<ast::VarStmt> ParseNameList(SourcePos pos, bool isConst, ReadRest readRest) {
    auto decl = std::make_unique<ast::VarStmt>(pos);
    decl->isConst = isConst;
    do {
      ast::VarDecl d;
      d.pos = Cur().pos;
      d.name = ExpectIdentifier();
      readRest(d);
      if (isConst && !d.init) Expected(u"'='");
      decl->vars.push_back(std::move(d));
    } while (AcceptPunct(u","));
    return decl;
  }

  // --- tree builders
  static int Deeper(const ast::Expr& e) { return e.depth + 1; }
  ast::ExprPtr Binary(SourcePos pos, ast::BinaryOp op, ast::ExprPtr l, ast::ExprPtr r);
  ast::ExprPtr Logical(SourcePos pos, ast::LogicalOp op, ast::ExprPtr l, ast::ExprPtr r,
                       bool bitwiseOnNumbers);
  ast::ExprPtr Unary(SourcePos pos, ast::UnaryOp op, ast::ExprPtr e);
  // left & right: both operands as text
  ast::ExprPtr Concat(SourcePos pos, ast::ExprPtr left, ast::ExprPtr right);
  static ast::ExprPtr Name(SourcePos pos, const std::u16string& name);
  static ast::ExprPtr Literal(SourcePos pos, Value v);
  // The number or string token at the cursor as a literal, consumed.
  ast::ExprPtr TakeLiteral();
  // The unit name (a string token) of an include statement, consumed.
  ast::StmtPtr TakeImport(SourcePos pos);
  static ast::StmtPtr Assign(SourcePos pos, ast::ExprPtr target, ast::ExprPtr value);
  static ast::StmtPtr Declare(SourcePos pos, const std::u16string& name, ast::ExprPtr init);
  static ast::ExprPtr Call(SourcePos pos, const std::u16string& name,
                           std::vector<ast::ExprPtr> args);
  // A block of first, then the others.
  static ast::StmtPtr BlockOf(SourcePos pos, ast::StmtPtr first, std::vector<ast::StmtPtr> others);
  // name[last] = Empty: the array grows to hold the indexes 0..last.
  static ast::StmtPtr GrowArray(SourcePos pos, const std::u16string& name, ast::ExprPtr last);
  void CheckTarget(const ast::Expr& e) const;
  // A name no script can write, for values a statement needs to keep (case subjects, bounds).
  std::u16string NewTemp(const char16_t* what);
  static std::u16string FormatTempNumber(int n);
  // The starting value of a variable declared with a type: 0, 0.0, '' or False for the simple
  // types, an empty array for arrays, nothing (Empty) for variants and classes.
  static ast::ExprPtr TypedDefault(SourcePos pos, std::u16string_view type);

  // case/Select Case: each arm matches when any of its labels does.
  struct CaseLabel {
    enum class Kind { Equal, Range, Compare } kind = Kind::Equal;
    ast::ExprPtr value, upper;
    ast::BinaryOp compare = ast::BinaryOp::Eq;
  };
  struct CaseArm {
    SourcePos pos;
    std::vector<CaseLabel> labels;
    ast::StmtPtr body;
  };
  // The subject is kept in a temporary; the arms become an if/else chain, so "break" inside an
  // arm leaves the enclosing loop as these grammars expect.
  ast::StmtPtr BuildCase(SourcePos pos, ast::ExprPtr subject, std::vector<CaseArm> arms,
                         ast::StmtPtr otherwise);
  // for v := first to last step s: last (and a non-literal step) are evaluated once.
  // direction is the sign of the step when it is known here, 0 when only the run shows it.
  ast::StmtPtr BuildCountedFor(SourcePos pos, const std::u16string& var, SourcePos varPos,
                               ast::ExprPtr first, ast::ExprPtr last, ast::ExprPtr step,
                               ast::StmtPtr body);

  // The handlers being parsed, innermost last. Inside one, `hidden` holds the message of the
  // exception it handles: a rethrow throws it again, and its alias (a name the script gave the
  // exception) and alias.Message read it.
  struct Caught {
    std::u16string hidden;
    std::u16string alias;  // may be empty
  };
  std::vector<Caught> caught_;
  bool IsCaught(const std::u16string& name) const;
  const std::u16string* CaughtAlias(const std::u16string& name) const;

 private:
  // The first letters are compared first: most words differ there.
  bool IsSameWord(const std::u16string& word, const char16_t* w) const;

  std::vector<Token> tokens_;
  std::unique_ptr<TokenSource> source_;
  size_t at_ = 0;
  bool ignoreCase_;
  std::span<const char16_t* const> reserved_;
  int depth_ = 0;
  int temps_ = 0;
};

// A grammar's front end: its lexer, then its parser.
template <class Parser, TokenList (*Lex)(std::u16string_view, const ParseOptions&)>
class GrammarFrontEnd final : public FrontEnd {
 public:
  explicit GrammarFrontEnd(std::u16string_view name) : name_(name) {}
  std::u16string_view Name() const override { return name_; }
  ast::Unit Parse(std::u16string_view text, const ParseOptions& options) const override {
    Parser parser(Lex(text, options));
    return parser.ParseUnit();
  }

 private:
  std::u16string_view name_;
};

}  // namespace bv::script
