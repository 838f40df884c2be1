/*
 * Run-time support for the interpreter: the truth value of an expression, a chunked stack of value
 * slots for call frames, a guard against nesting too deep, and running a function body. Runs
 * handed out by ValueStack never move, so frame pointers stay valid while more frames are pushed.
 */
#include "script/engine/runtime.h"

#include <pthread.h>

#include "script/engine/convert.h"
#include "script/engine/interpreter.h"

namespace bv::script {

bool ExprNode::Truth(Ctx& c) {
  return ToBool(Eval(c));
}

ValueStack::ValueStack() {
  chunks_.push_back(std::make_unique<Value[]>(kChunk));
  sizes_.push_back(kChunk);
}

Value* ValueStack::Push(size_t n, Mark& previous) {
  previous = {chunk_, top_};
  // A run that does not fit moves to slot 0 of the next chunk. That chunk is reused when it is big
  // enough; otherwise max(kChunk, n) slots are allocated for it.
  if (top_ + n > sizes_[chunk_]) {
    ++chunk_;
    if (chunk_ == chunks_.size() || sizes_[chunk_] < n) {
      size_t size = std::max(kChunk, n);
      if (chunk_ == chunks_.size()) {
        chunks_.push_back(std::make_unique<Value[]>(size));
        sizes_.push_back(size);
      } else {
        chunks_[chunk_] = std::make_unique<Value[]>(size);
        sizes_[chunk_] = size;
      }
    }
    top_ = 0;
  }
  Value* slots = chunks_[chunk_].get() + top_;
  top_ += n;
  return slots;
}

void ValueStack::Pop(size_t n, const Mark& previous) {
  Value* slots = chunks_[chunk_].get() + top_ - n;
  for (size_t i = 0; i < n; ++i) {
    // Clearing the popped slots releases the values they held. The mark from Push restores the
    // previous chunk and top, so pushes and pops must pair up in reverse order.
    if (!slots[i].IsEmpty()) slots[i] = Value();
  }
  chunk_ = previous.chunk;
  top_ = previous.top;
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
  // An 8 MiB stack reserves 2 MiB above its lowest address. A stack of 256 KiB or less gets no
  // limit.
  size_t reserve = std::max<size_t>(size / 4, 256 * 1024);
  if (reserve >= size) return nullptr;
  return static_cast<const char*>(addr) + reserve;
}

}  // namespace

ExecContext::ExecContext(Interpreter& interp, const std::atomic<bool>& terminated)
    : interp(interp), terminated(terminated), stackLimit(StackLimit()) {}

void ExecContext::Interrupted() const {
  interp.ServiceInterrupt();
}

void ExecContext::EnterCall() {
  CheckTerminated();
  char probe;
  // The check treats the stack as growing down, so a local's address below the limit means little
  // room is left. depth is restored before the throw.
  if (++depth > maxDepth || (stackLimit && &probe < stackLimit)) {
    --depth;
    ThrowError("Stack overflow: too many nested calls");
  }
}

Value RunFunction(ExecContext& x, const ScriptFunction& fn, Value* frame) {
  CallGuard guard(x);
  Ctx callee{frame, x};
  if (fn.body->Exec(callee) == Flow::Return) {
    // The return value is moved out and reset so that it cannot linger into the next call's
    // return.
    Value result = std::move(x.returnValue);
    x.returnValue = Value();
    return result;
  }
  return Value();
}

}  // namespace bv::script
