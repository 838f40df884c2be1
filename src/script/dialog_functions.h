// alert and input: dialogs a script shows through the user-interface thread.
#pragma once

#include "engine/interpreter.h"

namespace bv {

class TDoScript;

void RegisterDialogFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
