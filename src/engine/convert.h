// Variant conversions. A conversion that cannot be made raises a script error in the form
// "Could not convert variant of type (String) into type (Integer)".
#pragma once

#include <optional>
#include <string>

#include "engine/value.h"

namespace bv::script {

std::u16string ToText(const Value& v);  // Empty and Null give ""
std::string ToBytes(const Value& v);    // text through the byte codec; bytes stay as they are
int32_t ToInt32(const Value& v);
int64_t ToInt64(const Value& v);
double ToDouble(const Value& v);
bool ToBool(const Value& v);  // conditions: Empty and Null are false
// A js condition: as ToBool, except that text which is no number and not "true"/"false" is true
// when it is not empty instead of an error.
bool ToConditionTruth(const Value& v);
// Numeric value of v: Integer, Int64 or Double.
Value ToNumber(const Value& v);

// Parses a whole text (surrounding blanks allowed) as a number: decimal or "$"/"0x" hexadecimal
// integers, decimal fractions with exponent. Nothing when the text is not a number.
std::optional<Value> ParseNumber(std::u16string_view text);

std::u16string FormatDouble(double d);
std::u16string FormatInt(int64_t i);

[[noreturn]] void ThrowConvertError(Kind from, const char* to);

}  // namespace bv::script
