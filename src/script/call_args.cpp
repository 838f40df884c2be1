/*
 * Converts host-call arguments by index through the interpreter's conversions, which raise script
 * errors when they fail. Also builds text arrays for results and turns object or integer values
 * into handle numbers.
 */
#include "script/call_args.h"

#include "engine/convert.h"
#include "text/codepage.h"

namespace bv {

using script::HostCall;
using script::Value;

UString ArgText(const HostCall& call, size_t i) {
  return script::ToText(call.args[i]);
}

std::string ValueToAnsi(const Value& v) {
  // Byte values pass through unchanged; anything else becomes text and is then encoded in the
  // system code page.
  if (v.kind() == script::Kind::Bytes) return v.RawBytes();
  return TextToAnsi(script::ToText(v));
}

std::string ArgBytes(const HostCall& call, size_t i) {
  return ValueToAnsi(call.args[i]);
}

int32_t ArgInt(const HostCall& call, size_t i) {
  return script::ToInt32(call.args[i]);
}

int64_t ArgInt64(const HostCall& call, size_t i) {
  return script::ToInt64(call.args[i]);
}

double ArgDouble(const HostCall& call, size_t i) {
  return script::ToDouble(call.args[i]);
}

bool ArgBool(const HostCall& call, size_t i) {
  return script::ToBool(call.args[i]);
}

const std::vector<Value>& ArgArray(const HostCall& call, size_t i) {
  const Value& v = call.args[i];
  // Throws instead of returning an empty list, so passing something that is not an array is a
  // script error.
  if (!v.IsArray()) script::ThrowConvertError(v.kind(), "Array");
  return v.Items();
}

std::vector<UString> ArgTexts(const HostCall& call, size_t i) {
  const Value& v = call.args[i];
  std::vector<UString> texts;
  if (v.IsArray()) {
    for (const Value& item : v.Items())
      texts.push_back(script::ToText(item));
  } else if (!v.IsEmpty() && !v.IsNull()) {
    texts.push_back(script::ToText(v));
  }
  return texts;
}

Value TextArray(const std::vector<UString>& items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (const UString& s : items)
    values.emplace_back(s);
  return Value::FromArray(std::move(values));
}

int32_t ArgHandle(const script::Value& value) {
  int64_t id = 0;
  if (value.IsObject()) {
    id = value.ObjectId();
  } else if (value.IsIntegral()) {
    id = value.RawInt64();
  }
  // Only 1 to INT32_MAX counts. Values such as 5000000000, 0, -3 or a text all give 0, the number
  // for no object.
  return id > 0 && id <= INT32_MAX ? static_cast<int32_t>(id) : 0;
}

}  // namespace bv
