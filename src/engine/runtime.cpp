/*
 * Supports compiled code at run time. It covers the value stack's slow path, the nesting and
 * native-stack checks made on each script call, script messages for standard-library exceptions,
 * and the running of one function body. RunFunction enters through CallGuard, so EnterCall's
 * checks come before each body and LeaveCall follows even when the body throws.
 */
#include "engine/runtime.h"

#include <pthread.h>

#include <new>
#include <stdexcept>

#include "engine/convert.h"
#include "engine/interpreter.h"

namespace bv::script {

bool ExprNode::Truth(Ctx& c) {
  return ToBool(Eval(c));
}

ValueStack::ValueStack() {
  chunks_.push_back(std::make_unique<Value[]>(kChunk));
  sizes_.push_back(kChunk);
  SelectChunk(0);
}

// Chunks after the current one are kept and reused; one smaller than n is replaced by max(8192, n)
// slots. The frame starts at slot 0 of the new chunk, leaving the old chunk's tail unused.
Value* ValueStack::PushToNextChunk(size_t n) {
  size_t next = chunk_ + 1;
  size_t size = std::max(kChunk, n);
  if (next == chunks_.size()) {
    chunks_.push_back(std::make_unique<Value[]>(size));
    sizes_.push_back(size);
  } else if (sizes_[next] < n) {
    chunks_[next] = std::make_unique<Value[]>(size);
    sizes_[next] = size;
  }
  SelectChunk(next);
  top_ = n;
  return base_;
}

namespace {

// Lowest address this thread's stack may reach, leaving room for host callbacks and the
// unwinder. Falls back to no limit when the bounds are unknown.
const char* StackLimit() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* addr = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (!addr || size == 0) return nullptr;
  // A quarter of the stack is reserved, at least 256 KiB: an 8 MiB stack keeps 2 MiB. The stack
  // grows down, so the limit is its low address plus the reserve.
  size_t reserve = std::max<size_t>(size / 4, 256 * 1024);
  if (reserve >= size) return nullptr;
  return static_cast<const char*>(addr) + reserve;
}

}  // namespace

ExecContext::ExecContext(Interpreter& interp, Interpreter& root,
                         const std::atomic<bool>& terminated)
    : interp(interp), root(root), terminated(terminated), stackLimit(StackLimit()) {}

void ExecContext::Interrupted() const {
  root.ServiceInterrupt();
}

void ExecContext::EnterCall() {
  CheckTerminated();
  char probe;
  // The address of a local approximates the current stack position. Depth is undone before
  // throwing, since no CallGuard destructor will run.
  if (++depth > maxDepth || (stackLimit && &probe < stackLimit)) {
    --depth;
    ThrowError("Stack overflow: too many nested calls");
  }
}

std::u16string StdErrorMessage(const std::exception& e) {
  // bad_alloc and length_error get fixed messages; any other exception uses what(), read as UTF-8.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return u"Out of memory";
  if (dynamic_cast<const std::length_error*>(&e)) return u"Text or array too long";
  return Utf8ToText(e.what());
}

Value RunFunction(ExecContext& x, const ScriptFunction& fn, Value* frame) {
  CallGuard guard(x);
  Ctx callee{frame, x};
  // Only Return carries a value; a body that ends normally yields a default Value.
  if (fn.body->Exec(callee) == Flow::Return) {
    return std::move(x.returnValue);  // the move leaves it Empty
  }
  return Value();
}

}  // namespace bv::script
