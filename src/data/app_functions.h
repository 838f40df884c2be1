// The functions an app thread adds for its scripts: _path (the app's folders), _Cfg
// (configuration files), getRead (a page of a local TXT file) and MatchSearchList (search
// results handed one by one to a script procedure).
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

class TDoThread;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoThread>> kAppFunctions;

void RegisterAppFunctions(TDoThread& thread, script::Interpreter& script);

}  // namespace bv
