// The executable form: a tree of compiled nodes whose names are already resolved to frame slots,
// global cells, host functions and script functions. Frames live on a chunked value stack, so a
// call allocates nothing on the heap once the stack has grown.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/node_arena.h"
#include "engine/script_error.h"
#include "engine/value.h"

namespace bv::script {

class Interpreter;
struct ExecContext;

struct Ctx {
  Value* slots;
  ExecContext& exec;
};

enum class Flow { Normal, Break, Continue, Return };

// A variable the compiler resolved: a slot of the running frame, or a global's cell.
struct VarRef {
  int slot = 0;
  Value* cell = nullptr;
  Value& At(Ctx& c) const { return cell ? *cell : c.slots[slot]; }
};

class ExprNode {
 public:
  explicit ExprNode(SourcePos pos) : pos(pos) {}
  virtual ~ExprNode() = default;
  static void* operator new(size_t size) { return AllocateNode(NodeFamily::Compiled, size); }
  static void operator delete(void* node) { ReleaseNode(node); }
  virtual Value Eval(Ctx& c) = 0;
  virtual bool Truth(Ctx& c);
  // Evaluates for the side effects only (expression statements), skipping the result copy.
  virtual void Run(Ctx& c) { Eval(c); }
  // The storage of a plain variable read, so that indexing can look without copying.
  virtual const Value* Peek(Ctx&) { return nullptr; }
  // Loops test "variable < integer constant" and step "variable++" inline when they can.
  virtual bool IsVarBelow(VarRef* /*var*/, int32_t* /*limit*/) const { return false; }
  virtual bool IsVarIncrement(VarRef* /*var*/) const { return false; }
  // What the compiler's fast paths look for: a plain local read (its slot, else -1), a plain
  // read of the script's own global (its cell), a constant.
  virtual int LocalSlot() const { return -1; }
  virtual Value* GlobalCell() const { return nullptr; }
  virtual const Value* Constant() const { return nullptr; }
  SourcePos pos;
};
using ExprNodePtr = std::unique_ptr<ExprNode>;

class StmtNode {
 public:
  explicit StmtNode(SourcePos pos) : pos(pos) {}
  virtual ~StmtNode() = default;
  static void* operator new(size_t size) { return AllocateNode(NodeFamily::Compiled, size); }
  static void operator delete(void* node) { ReleaseNode(node); }
  virtual Flow Exec(Ctx& c) = 0;
  virtual bool IsExpressionStatement() const { return false; }
  SourcePos pos;
};
using StmtNodePtr = std::unique_ptr<StmtNode>;

struct ScriptFunction {
  std::u16string name;
  std::u16string upperName;
  int paramCount = 0;
  int slotCount = 0;
  std::vector<bool> byRef;
  std::vector<ExprNodePtr> defaults;  // per parameter; null gives Empty
  StmtNodePtr body;
  bool isProcedure = false;
  SourcePos pos;
  const Interpreter* owner = nullptr;
};

class ValueStack {
 public:
  struct Mark {
    size_t chunk;
    size_t top;
  };
  ValueStack();
  Value* Push(size_t n, Mark& previous) {
    previous = {chunk_, top_};
    if (top_ + n <= limit_) {
      Value* slots = base_ + top_;
      top_ += n;
      return slots;
    }
    return PushToNextChunk(n);
  }
  void Pop(size_t n, const Mark& previous) {
    Value* slots = base_ + top_ - n;
    for (size_t i = 0; i < n; ++i)
      slots[i].Reset();
    top_ = previous.top;
    if (chunk_ != previous.chunk) SelectChunk(previous.chunk);
  }

 private:
  static constexpr size_t kChunk = 8192;
  Value* PushToNextChunk(size_t n);
  void SelectChunk(size_t chunk) {
    chunk_ = chunk;
    base_ = chunks_[chunk].get();
    limit_ = sizes_[chunk];
  }

  std::vector<std::unique_ptr<Value[]>> chunks_;
  std::vector<size_t> sizes_;
  size_t chunk_ = 0;
  size_t top_ = 0;
  Value* base_ = nullptr;
  size_t limit_ = 0;
};

// One frame of n slots, released (and its values cleared) when it goes out of scope.
class StackFrame {
 public:
  StackFrame(ValueStack& stack, size_t n) : stack_(stack), n_(n) { slots_ = stack.Push(n, mark_); }
  ~StackFrame() { stack_.Pop(n_, mark_); }
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;
  Value* slots() const { return slots_; }

 private:
  ValueStack& stack_;
  size_t n_;
  Value* slots_;
  ValueStack::Mark mark_;
};

struct ExecContext {
  // `root` is the interpreter whose code the thread ran first: code of another interpreter
  // running inside one of its calls honours root's stop and safe points.
  ExecContext(Interpreter& interp, Interpreter& root, const std::atomic<bool>& terminated);

  // Called on every call and loop iteration: honours Terminate and runs work waiting for a
  // safe point (one relaxed load when there is none).
  void CheckTerminated() const {
    if (terminated.load(std::memory_order_relaxed)) Interrupted();
  }
  void Interrupted() const;
  void EnterCall();
  void LeaveCall() { --depth; }

  Interpreter& interp;
  Interpreter& root;
  const std::atomic<bool>& terminated;  // the root interpreter's interrupt flag
  ValueStack stack;
  Value returnValue;
  int depth = 0;
  int maxDepth = 10000;
  const char* stackLimit = nullptr;
};

class CallGuard {
 public:
  explicit CallGuard(ExecContext& x) : x_(x) { x.EnterCall(); }
  ~CallGuard() { x_.LeaveCall(); }

 private:
  ExecContext& x_;
};

// Runs a script function with arguments already placed in its frame's first slots.
Value RunFunction(ExecContext& x, const ScriptFunction& fn, Value* frame);

// The script error message for an exception of the standard library that script code or a host
// function caused (an allocation that failed, a length past the library's limits, ...): such
// errors end the script, or are caught by it, like any other runtime error.
std::u16string StdErrorMessage(const std::exception& e);

struct Program {
  NodeArena nodes;  // first, so that it outlives every node below
  std::vector<std::unique_ptr<ScriptFunction>> functions;
  std::unordered_map<std::u16string, ScriptFunction*> topFunctions;
  StmtNodePtr main;
  int mainSlots = 0;
  std::vector<std::u16string> unitNames;
  std::u16string grammar;  // of the main text: eval texts of this script are read in it
};

}  // namespace bv::script
