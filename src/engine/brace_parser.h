// Statements and assignment expressions of the brace grammars, c and js: blocks, if, while,
// do/while, for, switch with fall-through, try/catch/finally, break, continue, return, throw,
// x = y, x += y and c ? a : b. Each grammar adds its declarations and its own statements.
#pragma once

#include <span>

#include "engine/expression_parser.h"

namespace bv::script {

// The expression grammar of c and js, which differ in their words and array brackets.
// Only the js lexer produces ===, !==, >>> and >>>=.
ExpressionGrammar BraceGrammar(std::span<const char16_t* const> reserved,
                               std::span<const LiteralWord> literals,
                               std::span<const Brackets> arrayLiterals);

class BraceParser : public ExpressionParser {
 public:
  ast::Unit ParseUnit();

 protected:
  // optionalSemicolons (js): a line break, a "}" or the end may stand for ";", and
  // "do ... while (c)" needs none.
  BraceParser(TokenList tokens, const ExpressionGrammar& grammar, bool optionalSemicolons);

  ast::StmtPtr ParseStatement();
  std::unique_ptr<ast::BlockStmt> ParseBlock();
  void EndStatement();
  ast::ExprPtr ParseCondition();  // ( expression )
  // The rest of for (init; cond; step) body after init.
  ast::StmtPtr FinishFor(SourcePos pos, ast::StmtPtr init);
  // The rest of a function after "(": its parameters, ")" and its body.
  ast::StmtPtr FinishFunction(std::unique_ptr<ast::FunctionStmt> f);

  ast::ExprPtr ParseExpression() override { return ParseAssignment(); }
  ast::ExprPtr ParseAssignment();
  ast::ExprPtr ParseConditional();

  // --- hooks
  // A statement only this grammar has (declarations, includes), or null.
  virtual ast::StmtPtr ParseOwnStatement(SourcePos pos) = 0;
  // At "for".
  virtual ast::StmtPtr ParseFor() = 0;
  // After "catch": the clause and the handler block.
  virtual void ParseCatch(ast::TryStmt& s) = 0;
  // After "case".
  virtual ast::ExprPtr ParseCaseLabel() { return ParseExpression(); }
  // A parameter up to its default value.
  virtual void ParseParameter(ast::Param& p) { p.name = ExpectIdentifier(); }

  ast::ExprPtr ParseNameReference(SourcePos pos) override;
  bool ParsePostfixOperator(SourcePos pos, ast::ExprPtr& e) override;

 private:
  bool SemicolonLeftOut() const;
  ast::StmtPtr ParseIf();
  ast::StmtPtr ParseWhile();
  ast::StmtPtr ParseDoWhile();
  ast::StmtPtr ParseSwitch();
  ast::StmtPtr ParseTry();

  bool optionalSemicolons_;
};

}  // namespace bv::script
