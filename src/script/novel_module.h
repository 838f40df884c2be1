// The novel matchers as a module of script functions in the global unit.
#pragma once

#include "engine/interpreter.h"

namespace bv {

void RegisterNovelModule(script::Interpreter& unit);
// Adds the module to the global unit's modules, once per process.
void InstallNovelModule();

}  // namespace bv
