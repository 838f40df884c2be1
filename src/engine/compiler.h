// Lowers the syntax tree to compiled nodes. Names are resolved here, once: function locals to
// frame slots, script globals and host variables to cells, constants to their values, calls to
// the host function or script function they name. What the script's host knows comes through
// CompileHost only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ast.h"
#include "engine/compile_host.h"
#include "engine/names.h"
#include "engine/nodes.h"

namespace bv::script {

struct CompileSettings {
  std::u16string language = u"js";  // the grammar of a text that names none
  bool extendedCharset = true;      // units: identifiers may contain non-ASCII letters
};

class Compiler {
 public:
  // The program's unit names grow as units are imported, so that an error while compiling one
  // can name it.
  Compiler(CompileHost& host, Program& program, CompileSettings settings);
  ~Compiler();
  void CompileMain(ast::Unit& unit);
  // Units taken from an intermediate form instead of the unit loader, matched by name.
  void UsePreloadedUnits(std::vector<ast::Unit>* units) { preloaded_ = units; }
  // The units the compilation imported, in the order of their unit numbers.
  std::vector<const ast::Unit*> ImportedUnits() const;

 private:
  struct Local {
    std::u16string upper;
    int slot = 0;
    bool isConst = false;
  };
  struct Scope {
    Scope* outer = nullptr;
    bool top = false;
    // A function's parameters and variables. Functions have few, so a list searched in order
    // is cheaper to fill and to search than a hash table.
    std::vector<Local> locals;
    std::unordered_set<std::u16string> constants;  // of the top level
    std::unordered_map<std::u16string, ScriptFunction*> functions;
    int slotCount = 0;
    int loopDepth = 0;
    int switchDepth = 0;
    Local* FindLocal(std::u16string_view name) {
      for (Local& l : locals)
        if (IsUpperNameOf(l.upper, name)) return &l;
      return nullptr;
    }
    int AddLocal(std::u16string upper) {
      locals.push_back(Local{std::move(upper), slotCount, false});
      return slotCount++;
    }
  };
  struct Resolved {
    enum class Kind { None, Local, Symbol } kind = Kind::None;
    int slot = 0;
    bool isConst = false;
    Symbol symbol;
  };
  struct ImportedUnit {
    ast::Unit unit;
    uint16_t index = 0;
    bool compiled = false;
  };

  // declarations (hoisting)
  void DeclareBody(std::vector<ast::StmtPtr>& body, Scope& scope);
  void DeclareStatement(ast::Stmt& s, Scope& scope);
  void DeclareName(const std::u16string& name, bool isConst, Scope& scope, SourcePos pos);
  ScriptFunction* DeclareFunction(ast::FunctionStmt& f, Scope& scope);
  ImportedUnit* LoadUnit(const std::u16string& name, SourcePos pos);
  ast::Unit* Preloaded(const std::u16string& key);
  ImportedUnit* AdoptUnit(const std::u16string& name, const std::u16string& key, ast::Unit parsed);
  void DeclareUnitBody(ast::Unit& unit);
  void CompileFunction(ast::FunctionStmt& f);

  // statements
  StmtNodePtr CompileStatement(ast::Stmt& s);
  std::unique_ptr<BlockNode> CompileBody(std::vector<ast::StmtPtr>& body, SourcePos pos);
  StmtNodePtr CompileVar(ast::VarStmt& s);
  StmtNodePtr CompileFor(ast::ForStmt& s);
  StmtNodePtr CompileForIn(ast::ForInStmt& s);
  StmtNodePtr CompileSwitch(ast::SwitchStmt& s);
  StmtNodePtr CompileTry(ast::TryStmt& s);

  // expressions
  ExprNodePtr CompileExpr(ast::Expr& e);
  // An expression whose truth is asked (if, loops, ?:, !, &&, ||).
  ExprNodePtr CompileCondition(ast::Expr& e);
  bool Js() const;
  ExprNodePtr CompileName(ast::NameExpr& e);
  ExprNodePtr CompileBinary(ast::BinaryExpr& e);
  ExprNodePtr CompileAssign(ast::AssignExpr& e);
  ExprNodePtr TryAppend(ast::AssignExpr& e);
  std::optional<VarRef> DirectVariable(const std::u16string& name, SourcePos pos);
  ExprNodePtr CompileIncDec(ast::IncDecExpr& e);
  ExprNodePtr CompileCall(ast::CallExpr& e);
  // A call of "name.member" where nothing declares name: the host's dotted function, if any.
  const HostFunction* DottedCall(ast::MemberExpr& e, size_t argCount, SourcePos pos);
  ExprNodePtr CompileMember(ast::MemberExpr& e);
  std::optional<std::u16string> BuiltinObjectMember(ast::MemberExpr& e);
  ExprNodePtr CompileBuiltinCall(const std::u16string& upperName, ast::CallExpr& e);
  ExprNodePtr CompileIndex(ast::IndexExpr& e);
  ExprNodePtr CompileNew(ast::NewExpr& e);
  ExprNodePtr CallScript(SourcePos pos, const ScriptFunction& fn, std::vector<ast::ExprPtr>& args);
  ExprNodePtr CallHost(SourcePos pos, const HostFunction& fn, std::vector<ast::ExprPtr>& args);
  std::vector<Argument> CompileArguments(std::vector<ast::ExprPtr>& args,
                                         const std::vector<bool>& byRef);
  const HostClass* ClassNamed(const std::u16string& name) const;

  // names and places
  Resolved Resolve(const std::u16string& name, SourcePos pos);
  TargetNodePtr CompileTarget(ast::Expr& e);
  TargetNodePtr TryTarget(ast::Expr& e);
  TargetNodePtr NameTarget(const std::u16string& name, SourcePos pos);
  [[noreturn]] void Fail(const std::u16string& message, SourcePos pos) const;

  CompileHost& host_;
  Program& program_;
  CompileSettings settings_;
  Scope* scope_ = nullptr;
  Scope top_;
  std::unordered_map<std::u16string, std::unique_ptr<ImportedUnit>> imports_;
  std::unordered_map<const ast::FunctionStmt*, ScriptFunction*> declared_;
  std::unordered_map<const ast::ImportStmt*, ImportedUnit*> importsByStmt_;
  std::unordered_map<const ScriptFunction*, Scope*> functionOuter_;
  int importDepth_ = 0;
  std::u16string grammar_;  // of the text being declared: its imports are read in it
  std::vector<ast::Unit>* preloaded_ = nullptr;
  std::vector<ast::BinaryExpr*> spine_;  // of the binary chains being compiled
  std::u16string upper_;                 // the name being looked up, upper-cased
};

}  // namespace bv::script
