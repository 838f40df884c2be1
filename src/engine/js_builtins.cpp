/*
 * Implements the js grammar's built-in functions and constants. A table maps each upper-case name
 * to a plain function that takes the evaluated arguments and returns a Value, and FindJsBuiltin
 * and FindJsBuiltinConstant look names up. BuiltinCallNode evaluates its argument nodes and then
 * calls the function it was built with. Numeric built-ins read arguments through ToJsNumber, which
 * follows JavaScript's lenient text-to-number rules, and pass double results through Number, which
 * turns whole values into Integers.
 */
#include "engine/js_builtins.h"

#include <cmath>
#include <limits>
#include <random>

#include "engine/convert.h"
#include "engine/js_json.h"
#include "engine/regex_literal.h"
#include "engine/size_limit.h"

namespace bv::script {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A whole double within 64 bits becomes an Integer, so that it indexes and counts as one.
Value Number(double d) {
  // The bound of 9.2e18 either way stays inside int64's range, so the cast is defined. Negative
  // zero stays a Double to keep its sign. For example 3.0 becomes Integer 3, while 2.5, 1e19 and
  // -0.0 stay Doubles.
  if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18 &&
      !(d == 0 && std::signbit(d))) {
    return Value::FromInt64(static_cast<int64_t>(d));
  }
  return Value(d);
}

bool IsBlank(char16_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0xFEFF || c == 0x3000;
}

// JavaScript's Number(): text that spells no number is NaN instead of an error.
double ToJsNumber(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
    case Kind::Array:
    case Kind::Object:
      return kNaN;
    case Kind::Null:
      return 0;
    case Kind::Boolean:
      return v.RawBool() ? 1 : 0;
    case Kind::String:
    case Kind::Bytes: {
      std::u16string t = ToText(v);
      size_t b = 0, e = t.size();
      while (b < e && IsBlank(t[b]))
        ++b;
      while (e > b && IsBlank(t[e - 1]))
        --e;
      if (b == e) return 0;
      std::u16string_view s(t.data() + b, e - b);
      if (s == u"Infinity" || s == u"+Infinity") return INFINITY;
      if (s == u"-Infinity") return -INFINITY;
      if (s[0] == '$') return kNaN;  // a variant-rule spelling, not JavaScript's
      // Text that ParseNumber returns nothing for becomes NaN rather than an error.
      auto n = ParseNumber(s);
      return n ? ToDouble(*n) : kNaN;
    }
    default:
      return ToDouble(v);
  }
}

double Arg(const std::vector<Value>& args, size_t i) {
  // A missing argument reads as NaN, so Math.floor() gives NaN.
  return i < args.size() ? ToJsNumber(args[i]) : kNaN;
}

int DigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above every allowed radix, so any other character ends ParseInt's digit loop.
  return 99;
}

Value ParseInt(Ctx&, std::vector<Value>& args) {
  std::u16string s = args.empty() ? u"" : ToText(args[0]);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i]))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Radix 0 means none was given: a 0x prefix then picks 16, and anything else picks 10. An
  // explicit radix outside 2..36 gives NaN.
  int radix = args.size() > 1 && !args[1].IsEmpty() ? static_cast<int>(ToJsNumber(args[1])) : 0;
  if (radix != 0 && (radix < 2 || radix > 36)) return Value(kNaN);
  // The prefix is skipped after the sign, and only with no radix or radix 16. So " -0x1F" gives
  // -31, while parseInt("0x1F", 10) stops at the x and gives 0.
  if ((radix == 0 || radix == 16) && i + 1 < s.size() && s[i] == '0' &&
      (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    radix = 16;
    i += 2;
  }
  if (radix == 0) radix = 10;
  // Digits accumulate in a double, so long runs lose precision instead of overflowing. Parsing
  // stops at the first character that is not a digit of the radix, so "12abc" gives 12.
  double acc = 0;
  size_t start = i;
  for (; i < s.size() && DigitValue(s[i]) < radix; ++i)
    acc = acc * radix + DigitValue(s[i]);
  // No digit at all, as in "abc" or a lone sign, gives NaN.
  if (i == start) return Value(kNaN);
  return Number(negative ? -acc : acc);
}

Value ParseFloat(Ctx&, std::vector<Value>& args) {
  std::u16string s = args.empty() ? u"" : ToText(args[0]);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i]))
    ++i;
  // Only the accepted prefix is copied into ASCII for strtod, so trailing text never reaches it.
  // For example "3.5e2px" becomes "3.5e2", which is 350, an Integer.
  std::string ascii;
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ascii += static_cast<char>(s[j++]);
  // The exact word Infinity after an optional sign is infinite, whatever follows it.
  if (std::u16string_view(s).substr(j).starts_with(u"Infinity")) {
    return Value(ascii == "-" ? -INFINITY : INFINITY);
  }
  bool digits = false;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9')
    ascii += static_cast<char>(s[j++]), digits = true;
  if (j < s.size() && s[j] == '.') {
    ascii += '.';
    ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9')
      ascii += static_cast<char>(s[j++]), digits = true;
  }
  // digits is set by the whole part or the fraction, so ".5" parses, but "." and "e5" give NaN.
  if (!digits) return Value(kNaN);
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::string exp = "e";
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) exp += static_cast<char>(s[k++]);
    bool expDigits = false;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9')
      exp += static_cast<char>(s[k++]), expDigits = true;
    // An exponent counts only when it has a digit, so "1e" and "1e+" give 1.
    if (expDigits) ascii += exp;
  }
  return Number(std::strtod(ascii.c_str(), nullptr));
}

Value IsNaN(Ctx&, std::vector<Value>& args) {
  return Value(std::isnan(Arg(args, 0)));
}

Value ToNumberCall(Ctx&, std::vector<Value>& args) {
  // With no argument the result is 0, unlike a missing argument to the Math functions.
  return args.empty() ? Value(0) : Number(ToJsNumber(args[0]));
}

// Arrays are joined with commas at every depth, and null and undefined items are left empty, so
// [1,null,[2,3]] gives "1,,2,3". Nesting past 100 levels throws, and the size check runs after
// each item.
std::u16string JsText(const Value& v, int depth = 0) {
  switch (v.kind()) {
    case Kind::Empty:
      return u"undefined";
    case Kind::Null:
      return u"null";
    case Kind::Boolean:
      return v.RawBool() ? u"true" : u"false";
    case Kind::Array: {
      if (depth > 100) ThrowError("Arrays are nested too deeply");
      std::u16string out;
      for (size_t i = 0; i < v.Items().size(); ++i) {
        if (i) out += u',';
        const Value& item = v.Items()[i];
        if (!item.IsEmpty() && !item.IsNull()) out += JsText(item, depth + 1);
        CheckTextSize(out.size());
      }
      return out;
    }
    default:
      return ToText(v);
  }
}

Value ToStringCall(Ctx&, std::vector<Value>& args) {
  return Value(args.empty() ? std::u16string() : JsText(args[0]));
}

Value FromCharCode(Ctx&, std::vector<Value>& args) {
  std::u16string out;
  for (const Value& a : args) {
    double d = ToJsNumber(a);
    // Each code is truncated toward zero and only its low 16 bits are kept, so 65 and 65601 both
    // give 'A'. NaN and the infinities give code 0.
    out += static_cast<char16_t>(std::isfinite(d) ? static_cast<uint32_t>(int64_t(d)) & 0xFFFF : 0);
  }
  return Value(std::move(out));
}

template <double (*F)(double)>
Value MathOne(Ctx&, std::vector<Value>& args) {
  return Number(F(Arg(args, 0)));
}

double Round(double d) {
  return std::floor(d + 0.5);  // halves go up, -2.5 to -2
}

template <bool Max>
Value MinMax(Ctx&, std::vector<Value>& args) {
  // With no arguments Math.max gives -Infinity and Math.min gives Infinity. A single NaN argument
  // makes the result NaN at once.
  double best = Max ? -INFINITY : INFINITY;
  for (const Value& a : args) {
    double d = ToJsNumber(a);
    if (std::isnan(d)) return Value(kNaN);
    if (Max ? d > best : d < best) best = d;
  }
  return Number(best);
}

Value Pow(Ctx&, std::vector<Value>& args) {
  return Number(std::pow(Arg(args, 0), Arg(args, 1)));
}

Value Random(Ctx&, std::vector<Value>&) {
  // Each thread has one engine, seeded once from random_device. The result stays a Double in [0,
  // 1) rather than passing through Number.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return Value(std::uniform_real_distribution<double>(0.0, 1.0)(engine));
}

Value MakeRegex(Ctx&, std::vector<Value>& args) {
  // Any argument count other than two, body and flags, throws.
  if (args.size() != 2) ThrowError("Regular expression expected");
  return RegexLiteralValue(ToText(args[0]), ToText(args[1]));
}

Value TypeOfCall(Ctx&, std::vector<Value>& args) {
  return TypeOfValue(args.empty() ? Value() : args[0]);
}

double Abs(double d) {
  return std::fabs(d);
}
double Floor(double d) {
  return std::floor(d);
}
double Ceil(double d) {
  return std::ceil(d);
}
double Sqrt(double d) {
  return std::sqrt(d);
}
double Trunc(double d) {
  return std::trunc(d);
}
double Sign(double d) {
  // NaN passes through. Otherwise the two comparisons give -1, 0 or 1, and -0 gives 0.
  return std::isnan(d) ? d : (d > 0) - (d < 0);
}

struct Entry {
  std::u16string_view name;
  BuiltinFunction fn;
};

// Names are stored upper-case and matched exactly. The two entries with a leading space have names
// that no identifier token can spell.
constexpr Entry kBuiltins[] = {
    {u"PARSEINT", ParseInt},
    {u"PARSEFLOAT", ParseFloat},
    {u"ISNAN", IsNaN},
    {u"NUMBER", ToNumberCall},
    {u"STRING", ToStringCall},
    {u"STRING.FROMCHARCODE", FromCharCode},
    {u"TYPEOF", TypeOfCall},
    {u"MATH.FLOOR", MathOne<Floor>},
    {u"MATH.CEIL", MathOne<Ceil>},
    {u"MATH.ROUND", MathOne<Round>},
    {u"MATH.ABS", MathOne<Abs>},
    {u"MATH.SQRT", MathOne<Sqrt>},
    {u"MATH.TRUNC", MathOne<Trunc>},
    {u"MATH.SIGN", MathOne<Sign>},
    {u"MATH.MIN", MinMax<false>},
    {u"MATH.MAX", MinMax<true>},
    {u"MATH.POW", Pow},
    {u"MATH.RANDOM", Random},
    {u"JSON.PARSE", JsonParse},
    {u"JSON.STRINGIFY", JsonStringify},
    {u" OBJECT", MakeObjectLiteral},  // {key: value, ...} as the parser writes it
    {u" REGEX", MakeRegex},           // /body/flags as the lexer writes it
};

}  // namespace

BuiltinFunction FindJsBuiltin(std::u16string_view upperName) {
  // A linear scan where the first exact match wins; callers pass the name already upper-cased.
  for (const Entry& e : kBuiltins)
    if (e.name == upperName) return e.fn;
  return nullptr;
}

const Value* FindJsBuiltinConstant(std::u16string_view upperName) {
  static const Value kPi(3.141592653589793);
  static const Value kE(2.718281828459045);
  if (upperName == u"MATH.PI") return &kPi;
  if (upperName == u"MATH.E") return &kE;
  return nullptr;
}

// Null falls to the default and reports "object", as arrays and objects do.
Value TypeOfValue(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
      return Value(u"undefined");
    case Kind::Boolean:
      return Value(u"boolean");
    case Kind::Integer:
    case Kind::Int64:
    case Kind::Double:
      return Value(u"number");
    case Kind::String:
    case Kind::Bytes:
      return Value(u"string");
    default:
      return Value(u"object");
  }
}

Value BuiltinCallNode::Eval(Ctx& c) {
  std::vector<Value> args;
  args.reserve(args_.size());
  // Every argument node is evaluated before the function runs, and the function receives the
  // results as a mutable vector.
  for (auto& a : args_)
    args.push_back(a->Eval(c));
  return fn_(c, args);
}

}  // namespace bv::script
