// TFunctions: the general function library, registered as a function module of the process-wide
// global unit so that every script of the process sees it by name.
#pragma once

#include <string>
#include <vector>

#include "engine/interpreter.h"

namespace bv::library {

// Registers the constants, the array types, the 110 functions and the archive functions
// (library/zip_functions.h) on `unit`.
void RegisterFunctionLibrary(script::Interpreter& unit);

// Program start: the library joins the interpreter's function modules (once per process), and
// byte strings of scripts convert through the system code page.
void InstallFunctionLibrary();

// The declaration texts of the 110 functions, in registration order.
const std::vector<std::u16string_view>& FunctionDeclarations();

}  // namespace bv::library
