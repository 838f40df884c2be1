// The archive functions of scripts: zipunpack, zipaddfile, zipadddir, zipcomment, zipfilelist
// and iszipfile.
#pragma once

#include <span>

#include "engine/function_rows.h"
#include "engine/interpreter.h"

namespace bv::library {

std::span<const script::FunctionRow<script::Interpreter>> ZipFunctionRows();

}  // namespace bv::library
