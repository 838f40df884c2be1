// Arguments of host function handlers (engine/function_rows.h): the interpreter's variant
// conversions, where a failing one raises a script error, with byte strings in the system code
// page.
#pragma once

#include <string>
#include <vector>

#include "base/ustring.h"
#include "engine/host.h"
#include "text/handle_table.h"

namespace bv {

UString ArgText(const script::HostCall& call, size_t i);
std::string ArgBytes(const script::HostCall& call, size_t i);
int32_t ArgInt(const script::HostCall& call, size_t i);
int64_t ArgInt64(const script::HostCall& call, size_t i);
double ArgDouble(const script::HostCall& call, size_t i);
bool ArgBool(const script::HostCall& call, size_t i);
// The elements of an array argument; anything else raises a conversion error.
const std::vector<script::Value>& ArgArray(const script::HostCall& call, size_t i);
// The texts of an array argument; any other value is a list of one, empty and null of none.
std::vector<UString> ArgTexts(const script::HostCall& call, size_t i);

// The identity number an object value or an integer stands for; 0 when it stands for none.
int32_t ArgHandle(const script::Value& value);
// The live object of type T that a value names, or nullptr.
template <class T>
T* FindHandleObject(const script::Value& value) {
  const int32_t id = ArgHandle(value);
  return id ? HandleTable::Instance().Find<T>(id) : nullptr;
}

// A byte string in the system code page (text through it, bytes as they are).
std::string ValueToAnsi(const script::Value& v);
script::Value TextArray(const std::vector<UString>& items);

}  // namespace bv
