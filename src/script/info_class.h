// The script class TInfo (a string table with an iterator) and the functions that turn one into
// text and back.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"
#include "text/hash_tables.h"

namespace bv {

class TDoScript;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoScript>> kInfoFunctions;

// The table an object value (or a bare identity number) stands for; nullptr when none is alive.
TInfo* FindInfo(const script::Value& value);

// The class TInfo with its members; tables made by scripts belong to `runner`.
void RegisterInfoClass(TDoScript& runner, script::Interpreter& script);
// Info2Json and Json2Info.
void RegisterInfoFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
