/*
 * Typed reads of a host call's arguments by position, each through the interpreter's conversions,
 * plus the conversion of texts to system code-page bytes and of text lists to script arrays.
 */
#include "library/call_args.h"

#include "engine/convert.h"
#include "text/codepage.h"

namespace bv::library {

UString ArgText(const HostCall& call, size_t i) {
  return script::ToText(call.args[i]);
}

std::string ValueToAnsi(const Value& v) {
  // Byte strings pass through unchanged; only other values are converted to text and then to the
  // code page.
  if (v.kind() == script::Kind::Bytes) return v.RawBytes();
  return TextToAnsi(script::ToText(v));
}

std::string ArgBytes(const HostCall& call, size_t i) {
  return ValueToAnsi(call.args[i]);
}

int32_t ArgInt(const HostCall& call, size_t i) {
  return script::ToInt32(call.args[i]);
}

double ArgDouble(const HostCall& call, size_t i) {
  return script::ToDouble(call.args[i]);
}

bool ArgBool(const HostCall& call, size_t i) {
  return script::ToBool(call.args[i]);
}

const std::vector<Value>& ArgArray(const HostCall& call, size_t i) {
  const Value& v = call.args[i];
  // Anything but an array raises here, unlike the array functions, which treat such values as
  // empty.
  if (!v.IsArray()) script::ThrowConvertError(v.kind(), "Array");
  return v.Items();
}

// Each string becomes a text value, keeping the order of the list.
Value TextArray(const std::vector<UString>& items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (const UString& s : items)
    values.emplace_back(s);
  return Value::FromArray(std::move(values));
}

}  // namespace bv::library
