// The script SQL functions: the variable sql_last_error and 39 functions over the database
// registry, with a current database and a current query per runner.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

struct SqlSession;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<SqlSession>> kSqlFunctions;

class TDoScript;

// Registers them in `script` for `runner`: connections opened through them belong to the
// runner and close when its run ends. Owners call it from the runner's OnRegister.
void RegisterSqlFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
