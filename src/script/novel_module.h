// The novel matchers as a module of script functions in the global unit.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

void RegisterNovelModule(script::Interpreter& unit);
// Adds the module to the global unit's modules, once per process.
void InstallNovelModule();

// The nine matcher functions, in registration order.
extern const std::span<const script::FunctionRow<script::Interpreter>> kNovelFunctions;

}  // namespace bv
