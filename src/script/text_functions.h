// The text functions of scripts that run in the runner: html2txt, the regular-expression
// functions (regmatch ... regreplaces, MatchURL) and the callbacks over matches and pieces
// (regpick, regcallback, splitpick, splitcallback).
#pragma once

#include "engine/interpreter.h"

namespace bv {

class TDoScript;

void RegisterTextFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
