// The array functions of scripts: intsort, inarray, arrayadd, arraydel, arraydelbyindex,
// arraygetdulpicate, arraysortbyreg and arraysortbyindex.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv::library {

std::span<const script::FunctionRow<script::Interpreter>> ArrayFunctionRows();

}  // namespace bv::library
