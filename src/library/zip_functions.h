// The archive functions of scripts: zipunpack, zipaddfile, zipadddir, zipcomment, zipfilelist
// and iszipfile.
#pragma once

#include <span>

#include "library/function_rows.h"

namespace bv::library {

std::span<const FunctionRow> ZipFunctionRows();

}  // namespace bv::library
