// The statement nodes: blocks, branches, loops and exception handling. Loops check the stop
// request on every iteration so a runaway script can always be ended.
#include "engine/convert.h"
#include "engine/nodes.h"
#include "engine/operators.h"

namespace bv::script {

// Runs statements in order and returns the first non-Normal flow. current records the running
// statement so an error gets its position; SetPosIfMissing keeps one already set deeper inside.
// Other std::exceptions become ScriptErrors at that statement.
Flow BlockNode::Exec(Ctx& c) {
  StmtNode* current = nullptr;
  try {
    for (auto& s : body_) {
      current = s.get();
      Flow f = s->Exec(c);
      if (f != Flow::Normal) return f;
    }
  } catch (ScriptError& e) {
    e.SetPosIfMissing(current->pos);
    throw;
  } catch (const ScriptTerminated&) {
    throw;
  } catch (const std::exception& e) {
    throw ScriptError(StdErrorMessage(e), current->pos);
  }
  return Flow::Normal;
}

Flow IfNode::Exec(Ctx& c) {
  if (cond_->Truth(c)) return then_->Exec(c);
  return else_ ? else_->Exec(c) : Flow::Normal;
}

Flow LoopNode::Exec(Ctx& c) {
  // With testFirst_ the condition is checked before the first pass; otherwise the body runs at
  // least once. Any flow other than Break and Return proceeds to the step and test.
  if (testFirst_ && !Continues(c)) return Flow::Normal;
  for (;;) {
    Flow f = body_->Exec(c);
    if (f == Flow::Break) break;
    if (f == Flow::Return) return f;
    c.exec.CheckTerminated();
    if (step_) {
      Value& counter = stepVar_.At(c);
      // A plain Int counter below INT32_MAX is bumped directly, 5 to 6 without running step_; at
      // INT32_MAX step_ runs so the general addition can widen.
      if (fastStep_ && counter.IsInt() && counter.RawInt() != INT32_MAX) {
        counter = Value(counter.RawInt() + 1);
      } else {
        step_->Run(c);
      }
    }
    if (!Continues(c)) break;
  }
  return Flow::Normal;
}

Flow ForInNode::Exec(Ctx& c) {
  Value collection = collection_->Eval(c);
  if (!collection.IsArray()) ThrowError("Array type required");
  // The collection is evaluated and sized once, so the variable gets indexes 0 to count - 1, not
  // elements, even if the body changes the array.
  size_t count = collection.Items().size();
  for (size_t i = 0; i < count; ++i) {
    {
      // The place lives only in this scope, so no reference into storage is held while the body
      // runs.
      Place place = var_->Locate(c);
      PlaceSet(c, place, Value::FromInt64(static_cast<int64_t>(i)));
    }
    Flow f = body_->Exec(c);
    if (f == Flow::Break) break;
    if (f == Flow::Return) return f;
    c.exec.CheckTerminated();
  }
  return Flow::Normal;
}

Flow SwitchNode::Exec(Ctx& c) {
  Value subject = subject_->Eval(c);
  size_t start = cases_.size();
  size_t fallback = cases_.size();
  // Match expressions are evaluated only until the first match; the last case without one seen
  // before that is the fallback. Example: cases 1, default, 2 with subject 3: start is 1, and with
  // fallThrough_ case 2 runs too.
  for (size_t i = 0; i < cases_.size(); ++i) {
    if (!cases_[i].match) {
      fallback = i;
    } else if (Equal(subject, cases_[i].match->Eval(c))) {
      start = i;
      break;
    }
  }
  if (start == cases_.size()) start = fallback;
  for (size_t i = start; i < cases_.size(); ++i) {
    StmtNode* current = nullptr;
    try {
      for (auto& s : cases_[i].body) {
        current = s.get();
        Flow f = s->Exec(c);
        // Break leaves the switch and is consumed here.
        if (f == Flow::Break) return Flow::Normal;
        if (f != Flow::Normal) return f;
      }
    } catch (ScriptError& e) {
      if (current) e.SetPosIfMissing(current->pos);
      throw;
    } catch (const ScriptTerminated&) {
      throw;
    } catch (const std::exception& e) {
      throw ScriptError(StdErrorMessage(e), current ? current->pos : pos);
    }
    if (!fallThrough_) break;
  }
  return Flow::Normal;
}

namespace {

Flow RunTryCatch(Ctx& c, StmtNode& body, TargetNode* catchVar, StmtNode* handler) {
  // Without a handler the body runs unguarded. Otherwise the error becomes message text for the
  // catch variable, and the handler runs outside the try, so its own errors propagate.
  if (!handler) return body.Exec(c);
  std::u16string message;
  try {
    return body.Exec(c);
  } catch (const ScriptError& e) {
    message = e.message();
  } catch (const ScriptTerminated&) {
    throw;
  } catch (const std::exception& e) {
    message = StdErrorMessage(e);  // out of memory and the like: the script may recover
  }
  if (catchVar) {
    Place place = catchVar->Locate(c);
    PlaceSet(c, place, Value(std::move(message)));
  }
  return handler->Exec(c);
}

}  // namespace

// The finalizer runs after normal completion and after any error except ScriptTerminated; a
// non-Normal flow from it, such as Return, replaces the body's flow and drops a pending error.
Flow TryNode::Exec(Ctx& c) {
  if (!finalizer_) return RunTryCatch(c, *body_, catchVar_.get(), handler_.get());
  Flow flow;
  try {
    flow = RunTryCatch(c, *body_, catchVar_.get(), handler_.get());
  } catch (const ScriptTerminated&) {
    throw;  // a terminated script ends at once
  } catch (const ScriptError&) {
    Flow f = finalizer_->Exec(c);
    if (f != Flow::Normal) return f;
    throw;
  } catch (const std::exception& e) {
    // The error is built before the finalizer runs, positioned at the try statement.
    ScriptError error(StdErrorMessage(e), pos);
    Flow f = finalizer_->Exec(c);
    if (f != Flow::Normal) return f;
    throw error;
  }
  Flow f = finalizer_->Exec(c);
  return f != Flow::Normal ? f : flow;
}

Flow ThrowNode::Exec(Ctx& c) {
  // The value becomes the message text, which a catch variable receives.
  throw ScriptError(ToText(value_->Eval(c)), pos);
}

}  // namespace bv::script
