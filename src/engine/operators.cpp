/*
 * Most binary operators first try a fast path for two Int operands widened to 64 bits, then let
 * Null decide, then convert operands with ToNumber, ToInt64 or ToText. Sums, differences, products
 * and negations of integers are carried out in __int128 and narrowed by IntOrDouble, so they never
 * wrap. Compare orders mixed kinds; Equal relies on it for everything but arrays and object pairs,
 * and StrictEqual adds a kind-family check to Equal. Text growth in Add and AddInPlace is bounded
 * by CheckTextSize before appending.
 */
#include "engine/operators.h"

#include <cmath>

#include "engine/convert.h"
#include "engine/script_error.h"
#include "engine/size_limit.h"

namespace bv::script {

namespace {

[[noreturn]] void ThrowInvalidOp() {
  ThrowError("Invalid variant operation");
}

// Example: INT64_MAX + 1 lies outside int64, so it becomes a Double near 9.22e18.
Value IntOrDouble(__int128 r) {
  if (r >= INT64_MIN && r <= INT64_MAX) return Value::FromInt64(static_cast<int64_t>(r));
  return Value(static_cast<double>(r));
}

// Arrays are rejected before ToNumber with "Invalid variant operation".
Value CheckedNumber(const Value& v) {
  if (v.IsArray()) ThrowInvalidOp();
  return ToNumber(v);
}

double AsDouble(const Value& n) {
  return n.kind() == Kind::Double ? n.RawDouble() : static_cast<double>(n.RawInt64());
}

enum class Op { Add, Sub, Mul };

Value Arith(Op op, const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return Value::NullValue();
  Value x = CheckedNumber(a), y = CheckedNumber(b);
  if (x.IsIntegral() && y.IsIntegral()) {
    // The sum, difference or product of two int64 values always fits __int128, so nothing
    // overflows before IntOrDouble narrows.
    __int128 l = x.RawInt64(), r = y.RawInt64();
    switch (op) {
      case Op::Add:
        return IntOrDouble(l + r);
      case Op::Sub:
        return IntOrDouble(l - r);
      case Op::Mul:
        return IntOrDouble(l * r);
    }
  }
  double l = AsDouble(x), r = AsDouble(y);
  switch (op) {
    case Op::Add:
      return Value(l + r);
    case Op::Sub:
      return Value(l - r);
    case Op::Mul:
      return Value(l * r);
  }
  return Value();
}

bool TextLike(const Value& v) {
  return v.IsText();
}

int CompareTexts(const std::u16string& a, const std::u16string& b) {
  // Compares UTF-16 code units, so the order is ordinal and case-sensitive: "B" sorts before "a".
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareNumbers(const Value& x, const Value& y) {
  // Two integrals compare exactly as int64, avoiding Double's precision loss above 2^53; with a
  // NaN operand neither test holds and the result is 0.
  if (x.IsIntegral() && y.IsIntegral()) {
    int64_t l = x.RawInt64(), r = y.RawInt64();
    return l < r ? -1 : (l > r ? 1 : 0);
  }
  double l = AsDouble(x), r = AsDouble(y);
  if (l < r) return -1;
  if (l > r) return 1;
  return 0;
}

// Texts that do not parse give Empty, which tells Compare to fall back to comparing texts.
Value NumericOrNothing(const Value& v) {
  switch (v.kind()) {
    case Kind::String:
    case Kind::Bytes: {
      auto n = ParseNumber(ToText(v));
      return n ? *n : Value();
    }
    default:
      return ToNumber(v);
  }
}

}  // namespace

Value Add(const Value& a, const Value& b) {
  // Two Ints cannot overflow once widened to int64.
  if (a.IsInt() && b.IsInt()) return Value::FromInt64(int64_t{a.RawInt()} + b.RawInt());
  if (a.IsNull() || b.IsNull()) return Value::NullValue();
  if (TextLike(a) || TextLike(b)) {
    // Bytes plus Bytes stays Bytes; other text combinations become a string, so 1 + "2" gives
    // "12".
    if (a.kind() == Kind::Bytes && b.kind() == Kind::Bytes) {
      CheckTextSize(a.RawBytes().size() + b.RawBytes().size());
      return Value::FromBytes(a.RawBytes() + b.RawBytes());
    }
    if (a.IsArray() || b.IsArray()) ThrowInvalidOp();
    std::u16string s = ToText(a);
    // A string right operand is appended without going through ToText.
    if (b.IsString()) {
      CheckTextSize(s.size() + b.RawText().size());
      s += b.RawText();
    } else {
      const std::u16string t = ToText(b);
      CheckTextSize(s.size() + t.size());
      s += t;
    }
    return Value(std::move(s));
  }
  return Arith(Op::Add, a, b);
}

Value Sub(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) return Value::FromInt64(int64_t{a.RawInt()} - b.RawInt());
  return Arith(Op::Sub, a, b);
}

Value Mul(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) return Value::FromInt64(int64_t{a.RawInt()} * b.RawInt());
  return Arith(Op::Mul, a, b);
}

Value Div(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return Value::NullValue();
  // The divisor is converted and checked before the dividend; 7 / 2 gives 3.5, and a zero divisor
  // is an error, not infinity.
  double r = AsDouble(CheckedNumber(b));
  if (r == 0) ThrowError("Division by zero");
  return Value(AsDouble(CheckedNumber(a)) / r);
}

Value Mod(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return Value::NullValue();
  Value x = CheckedNumber(a), y = CheckedNumber(b);
  if (x.IsIntegral() && y.IsIntegral()) {
    int64_t r = y.RawInt64();
    if (r == 0) ThrowError("Division by zero");
    // x % -1 is always 0, and INT64_MIN % -1 is undefined in C++, so it is answered directly.
    // Results take the dividend's sign: -7 mod 3 gives -1.
    if (r == -1) return Value(0);
    return Value::FromInt64(x.RawInt64() % r);
  }
  double r = AsDouble(y);
  if (r == 0) ThrowError("Division by zero");
  return Value(std::fmod(AsDouble(x), r));
}

Value IntDiv(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return Value::NullValue();
  int64_t r = ToInt64(b);
  if (r == 0) ThrowError("Division by zero");
  int64_t l = ToInt64(a);
  if (r == -1) return IntOrDouble(-static_cast<__int128>(l));
  return Value::FromInt64(l / r);
}

// Defines a binary bitwise operator: two Ints use the 32-bit expression and give a 32-bit result;
// other operands go through ToInt64 and the 64-bit one.
#define BV_BITWISE(Name, expr32, expr64)                     \
  Value Name(const Value& a, const Value& b) {               \
    if (a.IsNull() || b.IsNull()) return Value::NullValue(); \
    if (a.IsInt() && b.IsInt()) {                            \
      int32_t l = a.RawInt(), r = b.RawInt();                \
      return Value::FromInt64(expr32);                       \
    }                                                        \
    int64_t l = ToInt64(a), r = ToInt64(b);                  \
    return Value::FromInt64(expr64);                         \
  }

// Shift counts are masked to 31 or 63, so on Ints 1 << 33 gives 2; left shifts go through
// unsigned, so 1 << 31 gives INT32_MIN, and an unsigned right shift of Int -1 by 0 gives
// 4294967295.
BV_BITWISE(BitAnd, l& r, l& r)
BV_BITWISE(BitOr, l | r, l | r)
BV_BITWISE(BitXor, l ^ r, l ^ r)
BV_BITWISE(ShiftLeft, static_cast<int32_t>(static_cast<uint32_t>(l) << (r & 31)),
           static_cast<int64_t>(static_cast<uint64_t>(l) << (r & 63)))
BV_BITWISE(ShiftRight, l >> (r & 31), l >> (r & 63))
BV_BITWISE(ShiftRightUnsigned, static_cast<int64_t>(static_cast<uint32_t>(l) >> (r & 31)),
           static_cast<int64_t>(static_cast<uint64_t>(l) >> (r & 63)))
#undef BV_BITWISE

Value Negate(const Value& a) {
  if (a.IsNull()) return Value::NullValue();
  Value n = CheckedNumber(a);
  // Negation in __int128 turns -INT64_MIN into a Double instead of wrapping.
  if (n.IsIntegral()) return IntOrDouble(-static_cast<__int128>(n.RawInt64()));
  return Value(-n.RawDouble());
}

Value BitNot(const Value& a) {
  if (a.IsNull()) return Value::NullValue();
  // An Int stays 32-bit: ~5 gives -6.
  if (a.IsInt()) return Value(~a.RawInt());
  return Value::FromInt64(~ToInt64(a));
}

int Compare(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) return a.RawInt() < b.RawInt() ? -1 : (a.RawInt() > b.RawInt());
  // Null sorts below every other value.
  if (a.IsNull() || b.IsNull()) return a.IsNull() ? (b.IsNull() ? 0 : -1) : 1;
  if (a.IsArray() || b.IsArray()) ThrowInvalidOp();
  if (a.kind() == Kind::Boolean && b.kind() == Kind::Boolean) {
    return static_cast<int>(a.RawBool()) - static_cast<int>(b.RawBool());
  }
  bool at = TextLike(a), bt = TextLike(b);
  if ((at || a.IsEmpty()) && (bt || b.IsEmpty())) {
    if (a.IsString() && b.IsString()) return CompareTexts(a.RawText(), b.RawText());
    return CompareTexts(ToText(a), ToText(b));
  }
  if (!at && !bt) return CompareNumbers(ToNumber(a), ToNumber(b));
  // One side text: 10 against "9" parses "9" and compares numbers, giving 1; 10 against "x"
  // compares "10" with "x" as texts, giving -1.
  Value x = NumericOrNothing(a), y = NumericOrNothing(b);
  if (!x.IsEmpty() && !y.IsEmpty()) return CompareNumbers(x, y);
  return CompareTexts(ToText(a), ToText(b));
}

bool Equal(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) return a.RawInt() == b.RawInt();
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsArray() || b.IsArray()) {
    // An array against a non-array is unequal rather than an error as in Compare; two arrays are
    // equal when sizes and each element pair are Equal.
    if (!a.IsArray() || !b.IsArray()) return false;
    const auto& x = a.Items();
    const auto& y = b.Items();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!Equal(x[i], y[i])) return false;
    }
    return true;
  }
  // Two objects are equal only by ObjectId.
  if (a.IsObject() && b.IsObject()) return a.ObjectId() == b.ObjectId();
  return Compare(a, b) == 0;
}

bool StrictEqual(const Value& a, const Value& b) {
  // Numbers form one family and texts another; every other kind is its own, so 1 === 1.0 holds but
  // 1 === "1" does not.
  auto family = [](const Value& v) {
    switch (v.kind()) {
      case Kind::Integer:
      case Kind::Int64:
      case Kind::Double:
        return 1;
      case Kind::String:
      case Kind::Bytes:
        return 2;
      default:
        return 10 + static_cast<int>(v.kind());
    }
  };
  return family(a) == family(b) && Equal(a, b);
}

void AddInPlace(Value& target, const Value& v) {
  // Only an unshared string is appended in place; Null and array operands go through Add, so Null
  // propagation and the array error still apply.
  if (target.UniqueText() && !v.IsNull() && !v.IsArray()) {
    std::u16string& s = target.MutableText();
    if (v.IsString()) {
      CheckTextSize(s.size() + v.RawText().size());
      s += v.RawText();
    } else {
      const std::u16string t = ToText(v);
      CheckTextSize(s.size() + t.size());
      s += t;
    }
    return;
  }
  target = Add(target, v);
}

}  // namespace bv::script
