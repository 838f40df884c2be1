// Operators on values, following variant rules: Null propagates through arithmetic, "+" with a
// text operand concatenates, integer results widen to 64 bits and then to Double rather than
// overflowing, "/" always divides as Double.
#pragma once

#include "engine/value.h"

namespace bv::script {

Value Add(const Value& a, const Value& b);
Value Sub(const Value& a, const Value& b);
Value Mul(const Value& a, const Value& b);
Value Div(const Value& a, const Value& b);
Value Mod(const Value& a, const Value& b);
Value IntDiv(const Value& a, const Value& b);
Value BitAnd(const Value& a, const Value& b);
Value BitOr(const Value& a, const Value& b);
Value BitXor(const Value& a, const Value& b);
Value ShiftLeft(const Value& a, const Value& b);
Value ShiftRight(const Value& a, const Value& b);
Value ShiftRightUnsigned(const Value& a, const Value& b);
Value Negate(const Value& a);
Value BitNot(const Value& a);

// -1, 0 or 1. Null sorts below everything and equals only Null; a number against a text that
// is no number compares both as texts.
int Compare(const Value& a, const Value& b);
bool Equal(const Value& a, const Value& b);
// Equality that also requires the same family of kind (numbers, texts, ...), for "===".
bool StrictEqual(const Value& a, const Value& b);

// target := target + v, appending in place when target holds an unshared string.
void AddInPlace(Value& target, const Value& v);

}  // namespace bv::script
