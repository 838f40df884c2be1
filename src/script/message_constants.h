// The dialog constants every script sees (kinds, button sets, results of alert).
#pragma once

#include "engine/interpreter.h"

namespace bv {

void RegisterMessageConstants(script::Interpreter& script);

}  // namespace bv
