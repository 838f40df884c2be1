// The picture functions of scripts (popen, pdrawtext, psave, pclose): bitmaps are objects of the
// runner, named by their identity numbers.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

class TDoScript;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoScript>> kPictureFunctions;

void RegisterPictureFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
