#include "engine/convert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "engine/script_error.h"

namespace bv::script {

void ThrowConvertError(Kind from, const char* to) {
  std::string msg = std::string("Could not convert variant of type (") + KindName(from) +
                    ") into type (" + to + ")";
  throw ScriptError(Ascii(msg.c_str()));
}

std::u16string FormatInt(int64_t i) {
  return Ascii(std::to_string(i).c_str());
}

std::u16string FormatDouble(double d) {
  if (std::isnan(d)) return u"NAN";
  if (std::isinf(d)) return d > 0 ? u"INF" : u"-INF";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  // Exponents are written the way the variant rules do: 1E20, 1.5E-7.
  std::string s(buf);
  size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    // The sign is kept apart from the digits, and leading zeros are stripped down to at least one
    // digit: "1.5e-07" becomes "1.5E-7" and "1e+20" becomes "1E20".
    size_t start = (exp[0] == '-' || exp[0] == '+') ? 1 : 0;
    while (start + 1 < exp.size() && exp[start] == '0')
      ++start;
    s = mant + "E" + (neg ? "-" : "") + exp.substr(start);
  }
  return Ascii(s.c_str());
}

std::optional<Value> ParseNumber(std::u16string_view text) {
  const std::u16string_view trimmed = TrimAny(text, u" \t\r\n");
  if (trimmed.empty() || trimmed.size() > 400) return std::nullopt;
  std::string s;
  for (char16_t c : trimmed) {
    if (c > 0x7F) return std::nullopt;
    s.push_back(static_cast<char>(c));
  }
  size_t p = 0;
  bool neg = false;
  // One leading sign applies to both the hexadecimal and the decimal forms, so "-$10" gives -16.
  if (s[p] == '+' || s[p] == '-') neg = s[p++] == '-';
  bool hex = false;
  if (p < s.size() && s[p] == '$') {
    hex = true;
    ++p;
  } else if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
    hex = true;
    p += 2;
  }
  if (hex) {
    if (p >= s.size()) return std::nullopt;
    uint64_t acc = 0;
    for (; p < s.size(); ++p) {
      const int d = HexDigitValue(s[p]);
      // The test runs before multiplying, so a value that would need more than 64 bits returns
      // nothing instead of wrapping; leading zeros are harmless.
      if (d < 0 || acc > (UINT64_MAX >> 4)) return std::nullopt;
      acc = acc * 16 + d;
    }
    int64_t v = static_cast<int64_t>(acc);
    return Value::FromInt64(neg ? -v : v);
  }
  bool digits = false, isFloat = false;
  size_t q = p;
  while (q < s.size() && IsAsciiDigit(s[q]))
    ++q, digits = true;
  if (q < s.size() && s[q] == '.') {
    isFloat = true;
    ++q;
    while (q < s.size() && IsAsciiDigit(s[q]))
      ++q, digits = true;
  }
  if (!digits) return std::nullopt;
  if (q < s.size() && (s[q] == 'e' || s[q] == 'E')) {
    isFloat = true;
    ++q;
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
    size_t expStart = q;
    while (q < s.size() && IsAsciiDigit(s[q]))
      ++q;
    if (q == expStart) return std::nullopt;
  }
  if (q != s.size()) return std::nullopt;
  int64_t whole = 0;
  // Only plain integers try ReadInteger, with a leading "+" skipped. When it returns false, and
  // for any fraction or exponent, strtod reads the whole checked text as a Double. So "12" goes
  // through FromInt64 and "1e3" gives the Double 1000.
  if (!isFloat && ReadInteger(std::string_view(s).substr(s[0] == '+'), whole))
    return Value::FromInt64(whole);
  return Value(std::strtod(s.c_str(), nullptr));
}

std::u16string ToText(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
    case Kind::Null:
      return {};
    case Kind::Boolean:
      return v.RawBool() ? u"True" : u"False";
    case Kind::Integer:
      return FormatInt(v.RawInt());
    case Kind::Int64:
      return FormatInt(v.RawInt64());
    case Kind::Double:
      return FormatDouble(v.RawDouble());
    case Kind::String:
      return v.RawText();
    case Kind::Bytes:
      return DecodeBytes(v.RawBytes());
    case Kind::Object:
      return FormatInt(v.ObjectId());
    case Kind::Array:
      // Arrays have no text form and fall through to the error.
      break;
  }
  ThrowConvertError(v.kind(), "String");
}

std::string ToBytes(const Value& v) {
  if (v.kind() == Kind::Bytes) return v.RawBytes();
  return EncodeBytes(ToText(v));
}

Value ToNumber(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
      return Value(0);
    case Kind::Boolean:
      return Value(v.RawBool() ? -1 : 0);
    case Kind::Integer:
    case Kind::Int64:
    case Kind::Double:
      return v;
    case Kind::Object:
      return Value(v.ObjectId());
    case Kind::String:
    case Kind::Bytes: {
      // Bytes are decoded to text first. Text that is no number is reported as a failed conversion
      // to Double, even when the caller asked for an integer.
      auto n = ParseNumber(v.IsString() ? std::u16string_view(v.RawText())
                                        : std::u16string_view(ToText(v)));
      if (n) return *n;
      ThrowConvertError(v.kind(), "Double");
    }
    default:
      ThrowConvertError(v.kind(), "Double");
  }
}

int64_t ToInt64(const Value& v) {
  if (v.IsIntegral()) return v.RawInt64();
  Value n = ToNumber(v);
  if (n.IsIntegral()) return n.RawInt64();
  double d = n.RawDouble();
  // The test is written as a negated range check so that NaN fails too. The bounds are -2^63 and
  // 2^63, and 2^63 itself is refused because it does not fit.
  if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) {
    ThrowConvertError(Kind::Double, "Int64");
  }
  // Variant rules round half to even, as the FPU does.
  return static_cast<int64_t>(std::nearbyint(d));
}

int32_t ToInt32(const Value& v) {
  if (v.IsInt()) return v.RawInt();
  int64_t i = ToInt64(v);
  // This error names the value's own kind, while an out-of-range Double inside ToInt64 is reported
  // as Double.
  if (i < INT32_MIN || i > INT32_MAX) ThrowConvertError(v.kind(), "Integer");
  return static_cast<int32_t>(i);
}

double ToDouble(const Value& v) {
  if (v.kind() == Kind::Double) return v.RawDouble();
  Value n = ToNumber(v);
  return n.kind() == Kind::Double ? n.RawDouble() : static_cast<double>(n.RawInt64());
}

bool ToBool(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
    case Kind::Null:
      return false;
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Int64:
      return v.RawInt64() != 0;
    case Kind::Double:
      return v.RawDouble() != 0;
    case Kind::Object:
      return v.ObjectId() != 0;
    case Kind::String:
    case Kind::Bytes: {
      // Text spelling either word in any ASCII case is taken as that word. Otherwise it goes by
      // its number, so "0" and "0.0" are false and "$1" is true. Any other non-empty text is an
      // error.
      std::u16string t = ToText(v);
      if (t.empty()) return false;
      if (EqualsAsciiNoCase(t, u"true")) return true;
      if (EqualsAsciiNoCase(t, u"false")) return false;
      if (auto n = ParseNumber(t)) return ToBool(*n);
      ThrowConvertError(v.kind(), "Boolean");
    }
    case Kind::Array:
      return !v.Items().empty();
  }
  return false;
}

bool ToConditionTruth(const Value& v) {
  // Only text differs from ToBool here: "abc" is true instead of an error, while "0" and "FALSE"
  // still count as false.
  if (!v.IsText()) return ToBool(v);
  std::u16string t = ToText(v);
  if (t.empty()) return false;
  if (EqualsAsciiNoCase(t, u"true")) return true;
  if (EqualsAsciiNoCase(t, u"false")) return false;
  if (auto n = ParseNumber(t)) return ToBool(*n);
  return true;
}

}  // namespace bv::script
