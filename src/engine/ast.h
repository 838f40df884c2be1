// The syntax tree shared by every grammar. A front end (lexer + parser) turns source text into a
// Unit; the compiler resolves its names and lowers it to the runtime's executable form. Grammars
// differ only in surface syntax: pascal's "repeat ... until c" is a DoWhile with a negated
// condition, "case" is a Switch without fall-through, and so on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/node_arena.h"
#include "engine/script_error.h"
#include "engine/value.h"

namespace bv::script::ast {

enum class ExprKind {
  Literal,
  Name,
  Unary,
  Binary,
  Logical,
  Conditional,
  Assign,
  IncDec,
  Call,
  Member,
  Index,
  New,
  ArrayLiteral,
};

enum class UnaryOp { Negate, Plus, Not, BitNot };
enum class BinaryOp {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  IntDiv,
  BitAnd,
  BitOr,
  BitXor,
  Shl,
  Shr,
  UShr,
  Eq,
  Ne,
  StrictEq,
  StrictNe,
  Lt,
  Le,
  Gt,
  Ge,
};
enum class LogicalOp { And, Or, Xor };  // Xor only with bitwiseOnNumbers

struct Expr {
  Expr(ExprKind k, SourcePos p) : kind(k), pos(p) {}
  virtual ~Expr() = default;
  static void* operator new(size_t size) { return AllocateNode(NodeFamily::Syntax, size); }
  static void operator delete(void* node) { ReleaseNode(node); }
  ExprKind kind;
  SourcePos pos;
  int depth = 1;  // height of this subtree; the parser refuses trees that are too deep
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr {
  LiteralExpr(SourcePos p, Value v) : Expr(ExprKind::Literal, p), value(std::move(v)) {}
  Value value;
};
struct NameExpr : Expr {
  NameExpr(SourcePos p, std::u16string n) : Expr(ExprKind::Name, p), name(std::move(n)) {}
  std::u16string name;
};
struct UnaryExpr : Expr {
  UnaryExpr(SourcePos p, UnaryOp o, ExprPtr e)
      : Expr(ExprKind::Unary, p), op(o), operand(std::move(e)) {}
  UnaryOp op;
  ExprPtr operand;
  bool bitwiseOnNumbers = false;  // pascal/basic "not": bitwise on numbers, logical otherwise
};
struct BinaryExpr : Expr {
  BinaryExpr(SourcePos p, BinaryOp o, ExprPtr l, ExprPtr r)
      : Expr(ExprKind::Binary, p), op(o), left(std::move(l)), right(std::move(r)) {}
  // A long chain hangs off the left; take it apart in a loop instead of recursively.
  ~BinaryExpr() override {
    while (left && left->kind == ExprKind::Binary) {
      ExprPtr next = std::move(static_cast<BinaryExpr&>(*left).left);
      left = std::move(next);
    }
  }
  BinaryOp op;
  ExprPtr left, right;
};
// Short-circuit "and"/"or"; the result is the deciding operand's truth as a Boolean.
struct LogicalExpr : Expr {
  LogicalExpr(SourcePos p, LogicalOp o, ExprPtr l, ExprPtr r)
      : Expr(ExprKind::Logical, p), op(o), left(std::move(l)), right(std::move(r)) {}
  LogicalOp op;
  ExprPtr left, right;
  // pascal/basic "and"/"or"/"xor": bitwise when the left operand is a number; otherwise logical,
  // and "and"/"or" then skip the right operand once the left decides.
  bool bitwiseOnNumbers = false;
};
struct ConditionalExpr : Expr {
  ConditionalExpr(SourcePos p, ExprPtr c, ExprPtr t, ExprPtr f)
      : Expr(ExprKind::Conditional, p),
        cond(std::move(c)),
        then(std::move(t)),
        otherwise(std::move(f)) {}
  ExprPtr cond, then, otherwise;
};
// target = value, or target op= value when compound is set.
struct AssignExpr : Expr {
  AssignExpr(SourcePos p, ExprPtr t, ExprPtr v)
      : Expr(ExprKind::Assign, p), target(std::move(t)), value(std::move(v)) {}
  ExprPtr target, value;
  bool compound = false;
  BinaryOp op = BinaryOp::Add;
};
struct IncDecExpr : Expr {
  IncDecExpr(SourcePos p, ExprPtr t, int d, bool pre)
      : Expr(ExprKind::IncDec, p), target(std::move(t)), delta(d), prefix(pre) {}
  ExprPtr target;
  int delta;
  bool prefix;
};
struct CallExpr : Expr {
  CallExpr(SourcePos p, ExprPtr c) : Expr(ExprKind::Call, p), callee(std::move(c)) {}
  ExprPtr callee;  // a Name (function) or a Member (method)
  std::vector<ExprPtr> args;
};
struct MemberExpr : Expr {
  MemberExpr(SourcePos p, ExprPtr o, std::u16string n)
      : Expr(ExprKind::Member, p), object(std::move(o)), name(std::move(n)) {}
  ExprPtr object;
  std::u16string name;
};
struct IndexExpr : Expr {
  IndexExpr(SourcePos p, ExprPtr o, ExprPtr i)
      : Expr(ExprKind::Index, p), object(std::move(o)), index(std::move(i)) {}
  ExprPtr object, index;
};
struct NewExpr : Expr {
  NewExpr(SourcePos p, std::u16string c) : Expr(ExprKind::New, p), className(std::move(c)) {}
  std::u16string className;
  std::vector<ExprPtr> args;
};
struct ArrayLiteralExpr : Expr {
  explicit ArrayLiteralExpr(SourcePos p) : Expr(ExprKind::ArrayLiteral, p) {}
  std::vector<ExprPtr> items;
};

enum class StmtKind {
  Expr,
  Var,
  Block,
  If,
  While,
  DoWhile,
  For,
  ForIn,
  Switch,
  Break,
  Continue,
  Return,
  Try,
  Throw,
  Function,
  Import,
  Empty,
};

struct Stmt {
  Stmt(StmtKind k, SourcePos p) : kind(k), pos(p) {}
  virtual ~Stmt() = default;
  static void* operator new(size_t size) { return AllocateNode(NodeFamily::Syntax, size); }
  static void operator delete(void* node) { ReleaseNode(node); }
  StmtKind kind;
  SourcePos pos;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct ExprStmt : Stmt {
  ExprStmt(SourcePos p, ExprPtr e) : Stmt(StmtKind::Expr, p), expr(std::move(e)) {}
  ExprPtr expr;
};
struct VarDecl {
  SourcePos pos;
  std::u16string name;
  ExprPtr init;  // may be null
};
struct VarStmt : Stmt {
  explicit VarStmt(SourcePos p) : Stmt(StmtKind::Var, p) {}
  std::vector<VarDecl> vars;
  bool isConst = false;
};
struct BlockStmt : Stmt {
  explicit BlockStmt(SourcePos p) : Stmt(StmtKind::Block, p) {}
  std::vector<StmtPtr> body;
};
struct IfStmt : Stmt {
  explicit IfStmt(SourcePos p) : Stmt(StmtKind::If, p) {}
  ExprPtr cond;
  StmtPtr then, otherwise;  // otherwise may be null
};
struct WhileStmt : Stmt {
  explicit WhileStmt(SourcePos p) : Stmt(StmtKind::While, p) {}
  ExprPtr cond;
  StmtPtr body;
};
// body runs first; the loop goes on while cond holds (pascal's until: a negated cond).
struct DoWhileStmt : Stmt {
  explicit DoWhileStmt(SourcePos p) : Stmt(StmtKind::DoWhile, p) {}
  StmtPtr body;
  ExprPtr cond;
};
struct ForStmt : Stmt {
  explicit ForStmt(SourcePos p) : Stmt(StmtKind::For, p) {}
  StmtPtr init;        // Var or Expr statement, may be null
  ExprPtr cond, step;  // may be null
  StmtPtr body;
};
// for (name in array): name takes each index 0..length-1 of the array's value at loop start.
struct ForInStmt : Stmt {
  explicit ForInStmt(SourcePos p) : Stmt(StmtKind::ForIn, p) {}
  std::u16string name;
  bool declares = false;
  ExprPtr collection;
  StmtPtr body;
};
struct SwitchCase {
  SourcePos pos;
  ExprPtr match;  // null for default
  std::vector<StmtPtr> body;
};
struct SwitchStmt : Stmt {
  explicit SwitchStmt(SourcePos p) : Stmt(StmtKind::Switch, p) {}
  ExprPtr subject;
  std::vector<SwitchCase> cases;
  bool fallThrough = true;  // js and c fall through to the next case; pascal and basic do not
};
struct JumpStmt : Stmt {
  JumpStmt(StmtKind k, SourcePos p) : Stmt(k, p) {}
  ExprPtr value;  // return value, may be null
};
struct TryStmt : Stmt {
  explicit TryStmt(SourcePos p) : Stmt(StmtKind::Try, p) {}
  StmtPtr body;
  std::u16string catchName;  // may be empty
  StmtPtr handler;           // may be null
  StmtPtr finalizer;         // may be null
};
struct ThrowStmt : Stmt {
  ThrowStmt(SourcePos p, ExprPtr e) : Stmt(StmtKind::Throw, p), value(std::move(e)) {}
  ExprPtr value;
};
struct Param {
  std::u16string name;
  bool byRef = false;
  ExprPtr defaultValue;  // may be null
};
struct FunctionStmt : Stmt {
  explicit FunctionStmt(SourcePos p) : Stmt(StmtKind::Function, p) {}
  std::u16string name;
  std::vector<Param> params;
  std::unique_ptr<BlockStmt> body;
  bool isProcedure = false;
};
struct ImportStmt : Stmt {
  ImportStmt(SourcePos p, std::u16string u) : Stmt(StmtKind::Import, p), unitName(std::move(u)) {}
  std::u16string unitName;
};

// One parsed source text.
struct Unit {
  std::u16string name;
  std::u16string grammar;  // the front end's name ("js", "pascal", ...); "" when unknown
  std::vector<StmtPtr> body;
};

}  // namespace bv::script::ast
