// The array functions of scripts: intsort, inarray, arrayadd, arraydel, arraydelbyindex,
// arraygetdulpicate, arraysortbyreg and arraysortbyindex.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv::library {

// In registration order.
extern const std::span<const script::FunctionRow<script::Interpreter>> kArrayFunctions;

}  // namespace bv::library
