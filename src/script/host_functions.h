// The host functions and objects every runner registers in its interpreter.
#pragma once

#include <span>

#include <filesystem>

#include "base/ustring.h"
#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv {

class TDoScript;

// The rows registered for scripts, in order; docs/scripting.md lists them.
extern const std::span<const script::FunctionRow<TDoScript>> kRunnerFunctions;

// Registers the runner's host classes, functions and predefined objects in `script`.
void RegisterRunnerHost(TDoScript& runner, script::Interpreter& script);

// Compiles a source file into its intermediate form the way `encryptscript` does: a separate
// interpreter with the runner's registrations, include directories and unit loader. Throws
// std::runtime_error with "source(unit):message-line:col".
UString CompileForContainer(TDoScript& runner, const std::filesystem::path& source,
                            UStringView text);

}  // namespace bv
