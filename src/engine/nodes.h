// Compiled nodes. The compiler picks the most specific node for each construct (a local slot, a
// global cell, an integer fast path) so that the common cases run without lookups.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "engine/ast.h"
#include "engine/host.h"
#include "engine/runtime.h"

namespace bv::script {

// ---------------------------------------------------------------- values and names

class ConstNode final : public ExprNode {
 public:
  ConstNode(SourcePos p, Value v) : ExprNode(p), value_(std::move(v)) {}
  Value Eval(Ctx&) override { return value_; }
  const Value* Peek(Ctx&) override { return &value_; }
  const Value* Constant() const override { return &value_; }

 private:
  Value value_;
};

class LocalGet final : public ExprNode {
 public:
  LocalGet(SourcePos p, int slot) : ExprNode(p), slot_(slot) {}
  Value Eval(Ctx& c) override { return c.slots[slot_]; }
  const Value* Peek(Ctx& c) override { return &c.slots[slot_]; }
  int LocalSlot() const override { return slot_; }

 private:
  int slot_;
};

class GlobalGet final : public ExprNode {
 public:
  GlobalGet(SourcePos p, Value* cell) : ExprNode(p), cell_(cell) {}
  Value Eval(Ctx&) override { return *cell_; }
  const Value* Peek(Ctx&) override { return cell_; }
  Value* GlobalCell() const override { return cell_; }

 private:
  Value* cell_;
};

// A variable of another interpreter (a parent), read under that interpreter's lock.
class SharedGet final : public ExprNode {
 public:
  SharedGet(SourcePos p, Value* cell, std::shared_mutex* lock)
      : ExprNode(p), cell_(cell), lock_(lock) {}
  Value Eval(Ctx&) override {
    std::shared_lock guard(*lock_);
    return *cell_;
  }

 private:
  Value* cell_;
  std::shared_mutex* lock_;
};

class UnaryNode final : public ExprNode {
 public:
  UnaryNode(SourcePos p, ast::UnaryOp op, ExprNodePtr e)
      : ExprNode(p), op_(op), operand_(std::move(e)) {}
  Value Eval(Ctx& c) override;
  bool Truth(Ctx& c) override;

 private:
  ast::UnaryOp op_;
  ExprNodePtr operand_;
};

ExprNodePtr MakeBinary(SourcePos p, ast::BinaryOp op, ExprNodePtr l, ExprNodePtr r);
Value ApplyBinary(ast::BinaryOp op, const Value& a, const Value& b);

// A long left-leaning chain (a + b + c + ...) evaluated in a loop.
class ChainNode final : public ExprNode {
 public:
  ChainNode(SourcePos p, ExprNodePtr first) : ExprNode(p), first_(std::move(first)) {}
  void Append(ast::BinaryOp op, ExprNodePtr operand) {
    ops_.push_back(op);
    rest_.push_back(std::move(operand));
  }
  Value Eval(Ctx& c) override;

 private:
  ExprNodePtr first_;
  std::vector<ast::BinaryOp> ops_;
  std::vector<ExprNodePtr> rest_;
};

class LogicalNode final : public ExprNode {
 public:
  LogicalNode(SourcePos p, bool isAnd, ExprNodePtr l, ExprNodePtr r)
      : ExprNode(p), isAnd_(isAnd), left_(std::move(l)), right_(std::move(r)) {}
  Value Eval(Ctx& c) override { return Value(Truth(c)); }
  bool Truth(Ctx& c) override {
    return isAnd_ ? (left_->Truth(c) && right_->Truth(c)) : (left_->Truth(c) || right_->Truth(c));
  }

 private:
  bool isAnd_;
  ExprNodePtr left_, right_;
};

// A js condition on a value that may be text: non-numeric text counts as true when not empty.
class TextTruthNode final : public ExprNode {
 public:
  TextTruthNode(SourcePos p, ExprNodePtr e) : ExprNode(p), inner_(std::move(e)) {}
  Value Eval(Ctx& c) override { return inner_->Eval(c); }
  bool Truth(Ctx& c) override;

 private:
  ExprNodePtr inner_;
};

class ConditionalNode final : public ExprNode {
 public:
  ConditionalNode(SourcePos p, ExprNodePtr c, ExprNodePtr t, ExprNodePtr f)
      : ExprNode(p), cond_(std::move(c)), then_(std::move(t)), else_(std::move(f)) {}
  Value Eval(Ctx& c) override { return cond_->Truth(c) ? then_->Eval(c) : else_->Eval(c); }

 private:
  ExprNodePtr cond_, then_, else_;
};

class ArrayLiteralNode final : public ExprNode {
 public:
  ArrayLiteralNode(SourcePos p, std::vector<ExprNodePtr> items)
      : ExprNode(p), items_(std::move(items)) {}
  Value Eval(Ctx& c) override;

 private:
  std::vector<ExprNodePtr> items_;
};

// ---------------------------------------------------------------- places (assignment targets)

// Where an assignment writes: a value in storage, an object property, an indexed property or
// one character of a string.
struct Place {
  enum class Kind { Direct, Property, Indexed, Char };
  Kind kind = Kind::Direct;
  Value* ref = nullptr;
  std::unique_lock<std::shared_mutex> lock;
  Value object;
  const std::u16string* member = nullptr;        // Property: upper-case name
  const HostIndexedProperty* indexed = nullptr;  // Indexed
  bool needsIndex = false;                       // Indexed reached through obj.Name
  Value index;
  size_t charIndex = 0;  // Char: 0-based
};

Value PlaceGet(Ctx& c, Place& p);
void PlaceSet(Ctx& c, Place& p, Value v);

class TargetNode {
 public:
  explicit TargetNode(SourcePos p) : pos(p) {}
  virtual ~TargetNode() = default;
  virtual Place Locate(Ctx& c) = 0;
  SourcePos pos;
};
using TargetNodePtr = std::unique_ptr<TargetNode>;

class LocalTarget final : public TargetNode {
 public:
  LocalTarget(SourcePos p, int slot) : TargetNode(p), slot_(slot) {}
  Place Locate(Ctx& c) override {
    Place place;
    place.ref = &c.slots[slot_];
    return place;
  }

 private:
  int slot_;
};

class GlobalTarget final : public TargetNode {
 public:
  GlobalTarget(SourcePos p, Value* cell, std::shared_mutex* lock)
      : TargetNode(p), cell_(cell), lock_(lock) {}
  Place Locate(Ctx&) override {
    Place place;
    place.ref = cell_;
    if (lock_) place.lock = std::unique_lock(*lock_);
    return place;
  }

 private:
  Value* cell_;
  std::shared_mutex* lock_;
};

class IndexTarget final : public TargetNode {
 public:
  // Exactly one of base / baseValue is set: an assignable base or any expression.
  IndexTarget(SourcePos p, TargetNodePtr base, ExprNodePtr baseValue, ExprNodePtr index)
      : TargetNode(p),
        base_(std::move(base)),
        baseValue_(std::move(baseValue)),
        index_(std::move(index)) {}
  Place Locate(Ctx& c) override;

 private:
  TargetNodePtr base_;
  ExprNodePtr baseValue_;
  ExprNodePtr index_;
};

class MemberTarget final : public TargetNode {
 public:
  // entryName: the name as written, for a dictionary's entry (js), else empty.
  MemberTarget(SourcePos p, ExprNodePtr object, std::u16string upperName,
               std::u16string entryName = {})
      : TargetNode(p),
        object_(std::move(object)),
        name_(std::move(upperName)),
        entryName_(std::move(entryName)) {}
  Place Locate(Ctx& c) override;

 private:
  ExprNodePtr object_;
  std::u16string name_;
  std::u16string entryName_;
};

// Reads through a target (used where an expression is both read and written: obj.Items[k]).
class TargetGet final : public ExprNode {
 public:
  TargetGet(SourcePos p, TargetNodePtr target) : ExprNode(p), target_(std::move(target)) {}
  Value Eval(Ctx& c) override {
    Place place = target_->Locate(c);
    return PlaceGet(c, place);
  }

 private:
  TargetNodePtr target_;
};

// ---------------------------------------------------------------- assignments

class AssignLocal final : public ExprNode {
 public:
  AssignLocal(SourcePos p, int slot, ExprNodePtr v)
      : ExprNode(p), slot_(slot), value_(std::move(v)) {}
  Value Eval(Ctx& c) override { return c.slots[slot_] = value_->Eval(c); }
  void Run(Ctx& c) override { c.slots[slot_] = value_->Eval(c); }

 private:
  int slot_;
  ExprNodePtr value_;
};

class AssignPlace final : public ExprNode {
 public:
  AssignPlace(SourcePos p, TargetNodePtr t, ExprNodePtr v)
      : ExprNode(p), target_(std::move(t)), value_(std::move(v)) {}
  Value Eval(Ctx& c) override;

 private:
  TargetNodePtr target_;
  ExprNodePtr value_;
};

class CompoundLocal final : public ExprNode {
 public:
  CompoundLocal(SourcePos p, int slot, ast::BinaryOp op, ExprNodePtr v)
      : ExprNode(p), slot_(slot), op_(op), value_(std::move(v)) {}
  Value Eval(Ctx& c) override {
    Run(c);
    return c.slots[slot_];
  }
  void Run(Ctx& c) override;

 private:
  int slot_;
  ast::BinaryOp op_;
  ExprNodePtr value_;
};

class CompoundPlace final : public ExprNode {
 public:
  CompoundPlace(SourcePos p, TargetNodePtr t, ast::BinaryOp op, ExprNodePtr v)
      : ExprNode(p), target_(std::move(t)), op_(op), value_(std::move(v)) {}
  Value Eval(Ctx& c) override;

 private:
  TargetNodePtr target_;
  ast::BinaryOp op_;
  ExprNodePtr value_;
};

class IncDecLocal final : public ExprNode {
 public:
  IncDecLocal(SourcePos p, int slot, int delta, bool prefix)
      : ExprNode(p), slot_(slot), delta_(delta), prefix_(prefix) {}
  Value Eval(Ctx& c) override;
  void Run(Ctx& c) override;
  bool IsVarIncrement(VarRef* var) const override {
    var->slot = slot_;
    return delta_ == 1;
  }

 private:
  int slot_;
  int delta_;
  bool prefix_;
};

class IncDecPlace final : public ExprNode {
 public:
  IncDecPlace(SourcePos p, TargetNodePtr t, int delta, bool prefix)
      : ExprNode(p), target_(std::move(t)), delta_(delta), prefix_(prefix) {}
  Value Eval(Ctx& c) override;

 private:
  TargetNodePtr target_;
  int delta_;
  bool prefix_;
};

// The script's own globals (no other thread writes them): assignments straight to the cell.
class AssignGlobal final : public ExprNode {
 public:
  AssignGlobal(SourcePos p, Value* cell, ExprNodePtr v)
      : ExprNode(p), cell_(cell), value_(std::move(v)) {}
  Value Eval(Ctx& c) override { return *cell_ = value_->Eval(c); }
  void Run(Ctx& c) override { *cell_ = value_->Eval(c); }

 private:
  Value* cell_;
  ExprNodePtr value_;
};

class CompoundGlobal final : public ExprNode {
 public:
  CompoundGlobal(SourcePos p, Value* cell, ast::BinaryOp op, ExprNodePtr v)
      : ExprNode(p), cell_(cell), op_(op), value_(std::move(v)) {}
  Value Eval(Ctx& c) override {
    Run(c);
    return *cell_;
  }
  void Run(Ctx& c) override;

 private:
  Value* cell_;
  ast::BinaryOp op_;
  ExprNodePtr value_;
};

class IncDecGlobal final : public ExprNode {
 public:
  IncDecGlobal(SourcePos p, Value* cell, int delta, bool prefix)
      : ExprNode(p), cell_(cell), delta_(delta), prefix_(prefix) {}
  Value Eval(Ctx& c) override;
  void Run(Ctx& c) override;
  bool IsVarIncrement(VarRef* var) const override {
    var->cell = cell_;
    return delta_ == 1;
  }

 private:
  Value* cell_;
  int delta_;
  bool prefix_;
};

// v = v + a + b ...: the parts are evaluated first, then appended to v in place, so that
// building a text this way is linear as with v += a. The compiler makes one only where the
// parts cannot change v.
class AppendNode final : public ExprNode {
 public:
  AppendNode(SourcePos p, VarRef var, std::vector<ExprNodePtr> parts)
      : ExprNode(p), var_(var), parts_(std::move(parts)) {}
  Value Eval(Ctx& c) override {
    Run(c);
    return var_.At(c);
  }
  void Run(Ctx& c) override;

 private:
  VarRef var_;
  std::vector<ExprNodePtr> parts_;
};

// ---------------------------------------------------------------- calls and objects

// Arguments of a call; a by-reference parameter has a target to copy its final value back to.
struct Argument {
  ExprNodePtr value;
  TargetNodePtr writeBack;  // null unless the parameter is var and the argument assignable
};

class CallScriptNode final : public ExprNode {
 public:
  CallScriptNode(SourcePos p, const ScriptFunction* fn, std::vector<Argument> args)
      : ExprNode(p), fn_(fn), args_(std::move(args)) {}
  Value Eval(Ctx& c) override;

 private:
  const ScriptFunction* fn_;
  std::vector<Argument> args_;
};

class CallHostNode final : public ExprNode {
 public:
  CallHostNode(SourcePos p, const HostFunction* fn, const HostClass* resultClass,
               std::vector<Argument> args)
      : ExprNode(p), fn_(fn), resultClass_(resultClass), args_(std::move(args)) {}
  Value Eval(Ctx& c) override;

 private:
  const HostFunction* fn_;
  const HostClass* resultClass_;
  std::vector<Argument> args_;
};

class NewNode final : public ExprNode {
 public:
  NewNode(SourcePos p, const HostClass* cls, std::vector<ExprNodePtr> args)
      : ExprNode(p), cls_(cls), args_(std::move(args)) {}
  Value Eval(Ctx& c) override;

 private:
  const HostClass* cls_;
  std::vector<ExprNodePtr> args_;
};

// obj.Name(args): a method of a host object, or a member of a text or an array.
class MethodCallNode final : public ExprNode {
 public:
  MethodCallNode(SourcePos p, ExprNodePtr object, std::u16string upperName,
                 std::vector<Argument> args)
      : ExprNode(p),
        object_(std::move(object)),
        name_(std::move(upperName)),
        args_(std::move(args)) {}
  Value Eval(Ctx& c) override;
  // Where a member that changes an array writes the changed array back to.
  void SetReceiverPlace(TargetNodePtr place) { receiver_ = std::move(place); }
  // Argument i names a script function: a member of a text or an array takes it as a function
  // value, where a host method gets the function's result.
  void SetFunctionArgument(size_t i, Value function) {
    functionArgs_.resize(args_.size());
    functionArgs_[i] = std::move(function);
  }

 private:
  Value CallValueMember(Ctx& c, Value object);

  ExprNodePtr object_;
  std::u16string name_;
  std::vector<Argument> args_;
  TargetNodePtr receiver_;
  std::vector<Value> functionArgs_;
};

// f(args) where f is a variable holding a function value.
class CallValueNode final : public ExprNode {
 public:
  CallValueNode(SourcePos p, ExprNodePtr function, std::vector<ExprNodePtr> args)
      : ExprNode(p), function_(std::move(function)), args_(std::move(args)) {}
  Value Eval(Ctx& c) override;

 private:
  ExprNodePtr function_;
  std::vector<ExprNodePtr> args_;
};

class MemberGetNode final : public ExprNode {
 public:
  MemberGetNode(SourcePos p, ExprNodePtr object, std::u16string upperName,
                std::u16string entryName = {})
      : ExprNode(p),
        object_(std::move(object)),
        name_(std::move(upperName)),
        entryName_(std::move(entryName)) {}
  Value Eval(Ctx& c) override;

 private:
  ExprNodePtr object_;
  std::u16string name_;
  std::u16string entryName_;  // as for MemberTarget
};

class IndexGetNode final : public ExprNode {
 public:
  IndexGetNode(SourcePos p, ExprNodePtr object, ExprNodePtr index)
      : ExprNode(p), object_(std::move(object)), index_(std::move(index)) {}
  Value Eval(Ctx& c) override;

 private:
  ExprNodePtr object_;
  ExprNodePtr index_;
};

// obj.Name[index]: a named indexed property when obj's class has one, else an ordinary index.
class NamedIndexGetNode final : public ExprNode {
 public:
  NamedIndexGetNode(SourcePos p, ExprNodePtr object, std::u16string upperName, ExprNodePtr index)
      : ExprNode(p),
        object_(std::move(object)),
        name_(std::move(upperName)),
        index_(std::move(index)) {}
  Value Eval(Ctx& c) override;

 private:
  ExprNodePtr object_;
  std::u16string name_;
  ExprNodePtr index_;
};

Value IndexValue(const Value& container, const Value& index);
Value CallIndexed(Ctx& c, const Value& object, const HostIndexedProperty& prop, bool set,
                  Value index, Value value);
Value GetProperty(Ctx& c, const Value& object, const std::u16string& upperName, bool allowMethod);
const HostClass& ObjectClassOf(const Value& v);

// ---------------------------------------------------------------- statements

class ExprStmtNode final : public StmtNode {
 public:
  ExprStmtNode(SourcePos p, ExprNodePtr e) : StmtNode(p), expr_(std::move(e)) {}
  bool IsExpressionStatement() const override { return true; }
  Flow Exec(Ctx& c) override {
    try {
      expr_->Run(c);
    } catch (ScriptError& e) {
      e.SetPosIfMissing(pos);
      throw;
    }
    return Flow::Normal;
  }

 private:
  ExprNodePtr expr_;
};

class BlockNode final : public StmtNode {
 public:
  explicit BlockNode(SourcePos p) : StmtNode(p) {}
  void Reserve(size_t statements) { body_.reserve(statements); }
  void Add(StmtNodePtr s) { body_.push_back(std::move(s)); }
  // The single statement of a one-statement block that needs no block around it.
  StmtNodePtr TakeSoleExpression() {
    if (body_.size() == 1 && body_[0]->IsExpressionStatement()) return std::move(body_[0]);
    return nullptr;
  }
  Flow Exec(Ctx& c) override;

 private:
  std::pmr::vector<StmtNodePtr> body_{CompiledNodeMemory()};
};

class IfNode final : public StmtNode {
 public:
  IfNode(SourcePos p, ExprNodePtr cond, StmtNodePtr then, StmtNodePtr otherwise)
      : StmtNode(p), cond_(std::move(cond)), then_(std::move(then)), else_(std::move(otherwise)) {}
  Flow Exec(Ctx& c) override;

 private:
  ExprNodePtr cond_;
  StmtNodePtr then_, else_;
};

class LoopNode final : public StmtNode {
 public:
  // cond may be null (runs until break); testFirst false gives do-while.
  LoopNode(SourcePos p, ExprNodePtr cond, StmtNodePtr body, ExprNodePtr step, bool testFirst)
      : StmtNode(p),
        cond_(std::move(cond)),
        body_(std::move(body)),
        step_(std::move(step)),
        testFirst_(testFirst) {
    fastCond_ = cond_ && cond_->IsVarBelow(&condVar_, &condLimit_);
    fastStep_ = step_ && step_->IsVarIncrement(&stepVar_);
  }
  Flow Exec(Ctx& c) override;

 private:
  bool Continues(Ctx& c) {
    if (!cond_) return true;
    if (fastCond_) {
      const Value& v = condVar_.At(c);
      if (v.IsInt()) return v.RawInt() < condLimit_;
    }
    return cond_->Truth(c);
  }

  ExprNodePtr cond_;
  StmtNodePtr body_;
  ExprNodePtr step_;
  bool testFirst_;
  bool fastCond_ = false;
  bool fastStep_ = false;
  VarRef condVar_;
  int32_t condLimit_ = 0;
  VarRef stepVar_;
};

class ForInNode final : public StmtNode {
 public:
  ForInNode(SourcePos p, TargetNodePtr var, ExprNodePtr collection, StmtNodePtr body)
      : StmtNode(p),
        var_(std::move(var)),
        collection_(std::move(collection)),
        body_(std::move(body)) {}
  Flow Exec(Ctx& c) override;

 private:
  TargetNodePtr var_;
  ExprNodePtr collection_;
  StmtNodePtr body_;
};

class SwitchNode final : public StmtNode {
 public:
  struct Case {
    ExprNodePtr match;  // null for default
    std::vector<StmtNodePtr> body;
  };
  SwitchNode(SourcePos p, ExprNodePtr subject, std::vector<Case> cases, bool fallThrough)
      : StmtNode(p),
        subject_(std::move(subject)),
        cases_(std::move(cases)),
        fallThrough_(fallThrough) {}
  Flow Exec(Ctx& c) override;

 private:
  ExprNodePtr subject_;
  std::vector<Case> cases_;
  bool fallThrough_;
};

class JumpNode final : public StmtNode {
 public:
  JumpNode(SourcePos p, Flow flow, ExprNodePtr value)
      : StmtNode(p), flow_(flow), value_(std::move(value)) {}
  Flow Exec(Ctx& c) override {
    if (value_) c.exec.returnValue = value_->Eval(c);
    return flow_;
  }

 private:
  Flow flow_;
  ExprNodePtr value_;
};

class TryNode final : public StmtNode {
 public:
  TryNode(SourcePos p, StmtNodePtr body, TargetNodePtr catchVar, StmtNodePtr handler,
          StmtNodePtr finalizer)
      : StmtNode(p),
        body_(std::move(body)),
        catchVar_(std::move(catchVar)),
        handler_(std::move(handler)),
        finalizer_(std::move(finalizer)) {}
  Flow Exec(Ctx& c) override;

 private:
  StmtNodePtr body_;
  TargetNodePtr catchVar_;
  StmtNodePtr handler_;
  StmtNodePtr finalizer_;
};

class ThrowNode final : public StmtNode {
 public:
  ThrowNode(SourcePos p, ExprNodePtr value) : StmtNode(p), value_(std::move(value)) {}
  Flow Exec(Ctx& c) override;

 private:
  ExprNodePtr value_;
};

}  // namespace bv::script
