// The archive functions of scripts: zipunpack, zipaddfile, zipadddir, zipcomment, zipfilelist
// and iszipfile.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv::library {

// In registration order.
extern const std::span<const script::FunctionRow<script::Interpreter>> kZipFunctions;

}  // namespace bv::library
