// TDoScripter: the script face of a runner (the objects "_SELF" and "_Parent", and the children
// runthread returns).
#pragma once

#include "engine/interpreter.h"

namespace bv {

class TDoScript;

void RegisterScripterClass(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
