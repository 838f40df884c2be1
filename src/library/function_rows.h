// A module's script functions as rows of {declaration text, handler}, kept next to the
// handlers, and the one step that registers such a table on a unit.
#pragma once

#include <span>
#include <string_view>

#include "engine/interpreter.h"
#include "library/ops.h"

namespace bv::library {

struct FunctionRow {
  std::u16string_view declaration;  // exactly as scripts see it, spacing included
  Op handler;
};

// Registers the rows in order; each handler receives the unit it was registered on.
inline void AddFunctionRows(script::Interpreter& unit, std::span<const FunctionRow> rows) {
  script::Interpreter* home = &unit;
  for (const FunctionRow& row : rows) {
    unit.AddFunction(row.declaration,
                     [home, op = row.handler](script::HostCall& call) { return op(call, *home); });
  }
}

}  // namespace bv::library
