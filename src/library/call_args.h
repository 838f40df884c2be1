// Argument conversions of the library's handlers: the interpreter's variant conversions (a
// failing one raises a script error), with byte strings in the system code page.
#pragma once

#include <string>
#include <vector>

#include "engine/host.h"
#include "text/ustring.h"

namespace bv::library {

using script::HostCall;
using script::Value;

UString ArgText(const HostCall& call, size_t i);
std::string ArgBytes(const HostCall& call, size_t i);
int32_t ArgInt(const HostCall& call, size_t i);
double ArgDouble(const HostCall& call, size_t i);
bool ArgBool(const HostCall& call, size_t i);
// The elements of an array argument; anything else raises a conversion error.
const std::vector<Value>& ArgArray(const HostCall& call, size_t i);

// A byte string in the system code page (text through it, bytes as they are).
std::string ValueToAnsi(const Value& v);
Value TextArray(const std::vector<UString>& items);

}  // namespace bv::library
