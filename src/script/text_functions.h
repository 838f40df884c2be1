// The text functions of scripts that run in the runner: html2txt, the regular-expression
// functions (regmatch ... regreplaces, MatchURL) and the callbacks over matches and pieces
// (regpick, regcallback, splitpick, splitcallback).
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

class TDoScript;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoScript>> kTextFunctions;

void RegisterTextFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
