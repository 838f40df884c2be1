// The payload of one unit in the intermediate form: its name and syntax tree, between the
// unit's tags (intermediate_form.cpp writes the envelope around it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ast.h"
#include "engine/front_end.h"

namespace bv::script::form {

// Stack room for loading: the parsers refuse deeper trees, so anything deeper is damage.
inline constexpr int kMaxLoadDepth = 4 * kMaxNesting;

// Appends the payload of the current version to out.
void WritePayload(const ast::Unit& unit, std::u16string& out);

// Read the unit's name and body from text at `at` and leave `at` after the payload; positions
// carry unitIndex. Damage throws ScriptError("Damaged intermediate form").
ast::Unit ReadPayload(std::u16string_view text, size_t& at, uint16_t unitIndex);
// The payload of forms of version 1 (decimal numbers and absolute positions).
ast::Unit ReadPayloadVersion1(std::u16string_view text, size_t& at, uint16_t unitIndex);

[[noreturn]] void Damaged();

}  // namespace bv::script::form
