// TFunctions: the general function library, registered as a function module of the process-wide
// global unit so that every script of the process sees it by name.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv::library {

// Registers the constants, the array types and the function tables on `unit`, in this order:
// the general functions, the array functions (library/array_functions.h) and the archive
// functions (library/zip_functions.h).
void RegisterFunctionLibrary(script::Interpreter& unit);

// Program start: the library joins the interpreter's function modules (once per process), and
// byte strings of scripts convert through the system code page.
void InstallFunctionLibrary();

// The 102 general functions, in registration order.
extern const std::span<const script::FunctionRow<script::Interpreter>> kGeneralFunctions;

}  // namespace bv::library
