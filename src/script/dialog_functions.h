// alert and input: dialogs a script shows through the user-interface thread.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

class TDoScript;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoScript>> kDialogFunctions;

void RegisterDialogFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
