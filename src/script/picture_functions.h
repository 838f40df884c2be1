// The picture functions of scripts (popen, pdrawtext, psave, pclose): bitmaps are objects of the
// runner, named by their identity numbers.
#pragma once

#include "engine/interpreter.h"

namespace bv {

class TDoScript;

void RegisterPictureFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
