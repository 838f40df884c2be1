// The script class TRegExp (the regular-expression object) and CreateReg.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"
#include "text/regexp.h"

namespace bv {

class TDoScript;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoScript>> kRegExpFunctions;

// The object an object value (or a bare identity number) stands for; nullptr when none is alive.
TRegExp* FindRegExp(const script::Value& value);

void RegisterRegExpClass(TDoScript& runner, script::Interpreter& script);
// CreateReg.
void RegisterRegExpFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
