/*
 * Carries out the JavaScript-style members of texts and arrays, and the call of a function value.
 * CallValueMember sends strings, and byte strings after ToText decodes them, to TextMember.
 * TextMember first offers the call to RegexTextMember and then compares the upper-cased name
 * against each text member in turn; arrays and Empty go to ArrayMember. Position arguments pass
 * through Position, Clamp and FromEnd, so out-of-range or NaN values never index past the text.
 * Results are checked with CheckTextSize or CheckArraySize as they grow, and callbacks run through
 * CallFunctionValue.
 */
#include "engine/value_members.h"

#include <algorithm>
#include <cmath>

#include "engine/convert.h"
#include "engine/interpreter.h"
#include "engine/operators.h"
#include "engine/regex_literal.h"
#include "engine/size_limit.h"

namespace bv::script {

namespace {

[[noreturn]] void NoMember(const std::u16string& name) {
  throw ScriptError(u"Undeclared identifier: '" + name + u"'");
}

const Value* Arg(const std::vector<Value>& args, size_t i) {
  // An argument that is Empty counts as missing, the same as one past the end of args.
  return i < args.size() && !args[i].IsEmpty() ? &args[i] : nullptr;
}

// A position argument as JavaScript reads it: a whole number, NaN as 0, missing as `missing`.
double Position(const std::vector<Value>& args, size_t i, double missing) {
  const Value* v = Arg(args, i);
  if (!v) return missing;
  // Example: 2.9 gives 2, -1.5 gives -1 and NaN gives 0; infinities pass through for Clamp to pin.
  double d = ToDouble(*v);
  if (std::isnan(d)) return 0;
  return std::trunc(d);
}

size_t Clamp(double d, size_t size) {
  if (d <= 0) return 0;
  // Values at or past the size, infinity included, pin to size, so find, substr and compare never
  // get a start beyond the end.
  if (d >= static_cast<double>(size)) return size;
  return static_cast<size_t>(d);
}

// slice's reading: negative counts from the end.
size_t FromEnd(double d, size_t size) {
  // Example with size 5: -2 gives 3, -9 gives 0 and 7 gives 5.
  return d < 0 ? Clamp(static_cast<double>(size) + d, size) : Clamp(d, size);
}

std::u16string TextArg(const std::vector<Value>& args, size_t i, std::u16string_view missing) {
  const Value* v = Arg(args, i);
  return v ? ToText(*v) : std::u16string(missing);
}

Value Int(size_t n) {
  return Value::FromInt64(static_cast<int64_t>(n));
}
Value Found(size_t at) {
  // npos from find or rfind becomes -1. Other positions go through FromInt64, so they are Integer
  // whenever they fit.
  return at == std::u16string::npos ? Value(-1) : Int(at);
}

bool IsJsSpace(char16_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// Case of the letters of Latin, Greek and Cyrillic script (the bicameral letters site texts use);
// other characters stay as they are.
char16_t UpperLetter(char16_t c) {
  // These ranges map to upper case by subtracting 0x20, e.g. 'a' to 'A'; the excluded codes inside
  // them stay as they are.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
      (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
      (c >= 0xFF41 && c <= 0xFF5A)) {
    return static_cast<char16_t>(c - 0x20);
  }
  // This range sits 0x50 above its upper-case forms rather than 0x20.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  // Upper and lower case alternate in this block. Lower case is the odd code, except in the two
  // oddIsUpper ranges where it is the even one: 0x101 becomes 0x100 and 0x13A becomes 0x139. The
  // listed codes are left out.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x178 && c != 0x17F) {
    bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddIsUpper ? (c % 2 == 0) : (c % 2 == 1)) return static_cast<char16_t>(c - 1);
  }
  return c;
}

char16_t LowerLetter(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F) ||
      (c >= 0xFF21 && c <= 0xFF3A)) {
    return static_cast<char16_t>(c + 0x20);
  }
  // Mirror of UpperLetter: the same ranges, shifted the other way.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x178 && c != 0x17F) {
    bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddIsUpper ? (c % 2 == 1) : (c % 2 == 0)) return static_cast<char16_t>(c + 1);
  }
  return c;
}

std::u16string ToUpperText(std::u16string s) {
  for (char16_t& c : s)
    c = UpperLetter(c);
  return s;
}
std::u16string ToLowerText(std::u16string s) {
  for (char16_t& c : s)
    c = LowerLetter(c);
  return s;
}

std::u16string Trim(const std::u16string& s, bool start, bool end) {
  size_t b = 0, e = s.size();
  if (start)
    while (b < e && IsJsSpace(s[b]))
      ++b;
  // e never passes below b, so an all-blank text trims to empty.
  if (end)
    while (e > b && IsJsSpace(s[e - 1]))
      --e;
  return s.substr(b, e - b);
}

// The replacement text with $$, $&, $` and $' filled in.
std::u16string Expand(const std::u16string& with, const std::u16string& s, size_t at, size_t len) {
  // Without a '$' there is nothing to expand, so the replacement is returned as it is.
  if (with.find(u'$') == std::u16string::npos) return with;
  std::u16string out;
  for (size_t i = 0; i < with.size(); ++i) {
    // A '$' at the very end, or one followed by any other character, is kept literally. Example:
    // with s = abc and the match b at 1, [$`|$&|$'] expands to [a|b|c].
    if (with[i] != '$' || i + 1 == with.size()) {
      out += with[i];
      continue;
    }
    char16_t n = with[i + 1];
    if (n == '$') {
      out += u'$';
    } else if (n == '&') {
      out.append(s, at, len);
    } else if (n == '`') {
      out.append(s, 0, at);
    } else if (n == '\'') {
      out.append(s, at + len, std::u16string::npos);
    } else {
      out += with[i];
      continue;
    }
    // Skips the character after '$', which the pattern has consumed.
    ++i;
  }
  return out;
}

std::u16string Replace(const std::u16string& s, const std::u16string& find,
                       const std::u16string& with, bool all) {
  std::u16string out;
  size_t from = 0;
  // Only the first match is replaced unless all is set.
  size_t at = s.find(find);
  while (at != std::u16string::npos) {
    out.append(s, from, at - from);
    out += Expand(with, s, at, find.size());
    // Checked after every match, so an oversized result stops before the rest of the text is
    // processed.
    CheckTextSize(out.size());
    from = at + find.size();
    if (!all) break;
    // Example: replaceAll with an empty find and - on ab matches at 0, 1 and 2 and yields -a-b-.
    // Copying one character after each empty match keeps the search moving, and the match at the
    // end returns at once.
    if (find.empty()) {  // between every two characters, and at both ends
      if (at == s.size()) return out;
      out += s[at];
      ++from;
    }
    at = s.find(find, from);
  }
  out.append(s, from, std::u16string::npos);
  CheckTextSize(out.size());
  return out;
}

Value Split(const std::u16string& s, const std::vector<Value>& args) {
  // A missing limit means 2^32-1. A limit below 1, NaN included, gives max 0 and so an empty
  // array.
  double limit = Arg(args, 1) ? ToDouble(args[1]) : 4294967295.0;
  size_t max = limit >= 1 ? static_cast<size_t>(std::min(limit, 4294967295.0)) : 0;
  std::vector<Value> parts;
  if (max == 0) return Value::FromArray({});
  // With no separator the whole text is the single item.
  if (!Arg(args, 0)) return Value::FromArray({Value(s)});
  std::u16string sep = ToText(args[0]);
  if (sep.empty()) {
    // An empty separator splits into single UTF-16 units, at most max of them.
    for (size_t i = 0; i < s.size() && parts.size() < max; ++i)
      parts.emplace_back(std::u16string(1, s[i]));
    return Value::FromArray(std::move(parts));
  }
  size_t from = 0;
  // Example: a,b,c with separator , and limit 2. The loop takes a and b and stops at the limit, so
  // the tail c is not added below.
  for (size_t at = s.find(sep); at != std::u16string::npos && parts.size() < max;
       at = s.find(sep, from)) {
    parts.emplace_back(s.substr(from, at - from));
    from = at + sep.size();
  }
  // The text after the last separator, or the whole text when none is found, becomes the final
  // item.
  if (parts.size() < max) parts.emplace_back(s.substr(from));
  return Value::FromArray(std::move(parts));
}

std::u16string Pad(const std::u16string& s, const std::vector<Value>& args, bool atStart) {
  double want = Position(args, 0, 0);
  std::u16string fill = TextArg(args, 1, u" ");
  // A target no longer than the text, or an empty fill, leaves the text as it is.
  if (want <= static_cast<double>(s.size()) || fill.empty()) return s;
  // Checked before the size_t cast and reserve; min keeps a huge or infinite width from
  // overflowing the cast.
  CheckTextSize(static_cast<size_t>(std::min(want, 1e18)));
  size_t need = static_cast<size_t>(want) - s.size();
  std::u16string pad;
  pad.reserve(need);
  // Whole copies of fill are added, then a cut one. Need 3 with fill ab gives aba, so
  // '5'.padStart(3, '0') gives 005.
  while (pad.size() < need)
    pad.append(fill, 0, std::min(fill.size(), need - pad.size()));
  return atStart ? pad + s : s + pad;
}

Value TextMember(Ctx& c, const std::u16string& s, const std::u16string& name,
                 std::vector<Value>& args) {
  bool handled = false;
  // Members that take a regular expression are settled there first. The plain text members below
  // are tried only when handled stays false.
  Value byRegex = RegexTextMember(c, s, name, args, handled);
  if (handled) return byRegex;
  const size_t n = s.size();
  if (name == u"INDEXOF") {
    return Found(s.find(TextArg(args, 0, u"undefined"), Clamp(Position(args, 1, 0), n)));
  }
  if (name == u"LASTINDEXOF") {
    double from = Position(args, 1, static_cast<double>(n));
    // fromIndex defaults to the length, and rfind then finds the last match starting at or before
    // it.
    return Found(s.rfind(TextArg(args, 0, u"undefined"), Clamp(from, n)));
  }
  if (name == u"INCLUDES") {
    return Value(s.find(TextArg(args, 0, u"undefined"), Clamp(Position(args, 1, 0), n)) !=
                 std::u16string::npos);
  }
  if (name == u"STARTSWITH") {
    std::u16string find = TextArg(args, 0, u"undefined");
    size_t at = Clamp(Position(args, 1, 0), n);
    // Clamp keeps at no greater than n, which compare requires; the length check rejects a tail
    // shorter than find.
    return Value(s.compare(at, find.size(), find) == 0 && at + find.size() <= n);
  }
  if (name == u"ENDSWITH") {
    std::u16string find = TextArg(args, 0, u"undefined");
    size_t end = Clamp(Position(args, 1, static_cast<double>(n)), n);
    // find.size() <= end is tested first, so end - find.size() cannot wrap below 0.
    return Value(find.size() <= end && s.compare(end - find.size(), find.size(), find) == 0);
  }
  if (name == u"SUBSTRING") {
    size_t a = Clamp(Position(args, 0, 0), n);
    size_t b = Clamp(Position(args, 1, static_cast<double>(n)), n);
    // Swapped as in JavaScript: substring(4, 1) gives the same as substring(1, 4).
    if (a > b) std::swap(a, b);
    return Value(s.substr(a, b - a));
  }
  if (name == u"SUBSTR") {
    size_t a = FromEnd(Position(args, 0, 0), n);
    // The length is pinned to what is left after the start: hello.substr(-3, 2) has a = 2 and
    // gives ll.
    size_t len = Clamp(Position(args, 1, static_cast<double>(n)), n - a);
    return Value(s.substr(a, len));
  }
  if (name == u"SLICE") {
    size_t a = FromEnd(Position(args, 0, 0), n);
    size_t b = FromEnd(Position(args, 1, static_cast<double>(n)), n);
    // A start at or after the end gives an empty text rather than a negative length.
    return Value(a < b ? s.substr(a, b - a) : std::u16string());
  }
  if (name == u"CHARAT") {
    double i = Position(args, 0, 0);
    return Value(i >= 0 && i < static_cast<double>(n) ? std::u16string(1, s[static_cast<size_t>(i)])
                                                      : std::u16string());
  }
  if (name == u"CHARCODEAT") {
    double i = Position(args, 0, 0);
    // Gives the UTF-16 code unit; an out-of-range index gives NaN as a Double.
    if (i >= 0 && i < static_cast<double>(n)) return Value(int32_t{s[static_cast<size_t>(i)]});
    return Value(std::nan(""));
  }
  if (name == u"TOUPPERCASE") return Value(ToUpperText(s));
  if (name == u"TOLOWERCASE") return Value(ToLowerText(s));
  if (name == u"TRIM") return Value(Trim(s, true, true));
  if (name == u"TRIMSTART") return Value(Trim(s, true, false));
  if (name == u"TRIMEND") return Value(Trim(s, false, true));
  if (name == u"SPLIT") return Split(s, args);
  if (name == u"REPLACE" || name == u"REPLACEALL") {
    return Value(Replace(s, TextArg(args, 0, u"undefined"), TextArg(args, 1, u"undefined"),
                         name == u"REPLACEALL"));
  }
  if (name == u"REPEAT") {
    double times = Position(args, 0, 0);
    // Position has already turned NaN into 0, so only negative or infinite counts are rejected.
    if (times < 0 || std::isinf(times)) ThrowError("Invalid count value");
    if (s.empty() || times == 0) return Value(std::u16string());
    // The size of the product is checked before reserve, so the buffer is never sized past the
    // limit.
    CheckTextSize(static_cast<size_t>(std::min(times * static_cast<double>(n), 1e18)));
    std::u16string out;
    out.reserve(n * static_cast<size_t>(times));
    for (double i = 0; i < times; ++i)
      out += s;
    return Value(std::move(out));
  }
  if (name == u"PADSTART") return Value(Pad(s, args, true));
  if (name == u"PADEND") return Value(Pad(s, args, false));
  if (name == u"CONCAT") {
    std::u16string out = s;
    for (const Value& a : args) {
      out += ToText(a);
      // Each argument is converted with ToText, and the size is rechecked after each append.
      CheckTextSize(out.size());
    }
    return Value(std::move(out));
  }
  if (name == u"TOSTRING") return Value(s);
  NoMember(name);
}

// ---------------------------------------------------------------- arrays

std::u16string Join(const std::vector<Value>& items, const std::u16string& sep, int depth = 0) {
  // The depth limit bounds the recursion into nested arrays.
  if (depth > 100) ThrowError("Arrays are nested too deeply");
  std::u16string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    const Value& v = items[i];
    // Nested arrays join with commas whatever sep is. Empty and Null items add nothing but their
    // separators: [1, null, 2] gives 1,,2.
    if (v.IsArray()) {
      out += Join(v.Items(), u",", depth + 1);
    } else if (!v.IsEmpty() && !v.IsNull()) {
      out += ToText(v);
    }
    CheckTextSize(out.size());
  }
  return out;
}

// Merge sort: stable, and safe with a compare function that contradicts itself.
template <class Less>
void MergeSort(std::vector<Value>& items, Less less) {
  // Runs bottom-up passes of width 1, 2, 4 and so on. Each pass merges into buffer and then swaps,
  // so items holds the latest pass.
  std::vector<Value> buffer(items.size());
  for (size_t width = 1; width < items.size(); width *= 2) {
    for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, items.size());
      size_t hi = std::min(lo + 2 * width, items.size());
      size_t i = lo, j = mid, k = lo;
      // The right item goes first only when strictly less, so equal items keep their order. Every
      // index in [lo, hi) is written exactly once, so the result is a permutation of the input
      // whatever less answers.
      while (i < mid && j < hi)
        buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
      while (i < mid)
        buffer[k++] = items[i++];
      while (j < hi)
        buffer[k++] = items[j++];
    }
    items.swap(buffer);
  }
}

void Sort(Ctx& c, std::vector<Value>& items, const Value* compare) {
  // Empty (undefined) sorts last and is never handed to the compare function.
  auto end = std::stable_partition(items.begin(), items.end(),
                                   [](const Value& v) { return !v.IsEmpty(); });
  // Only the defined items are moved out to be sorted; the Empty ones stay in the tail that
  // stable_partition left.
  std::vector<Value> sorted(std::make_move_iterator(items.begin()), std::make_move_iterator(end));
  if (compare) {
    MergeSort(sorted, [&](const Value& a, const Value& b) {
      Value pair[2] = {a, b};
      // Checked before every callback, so a long sort with a script compare can be stopped.
      c.exec.CheckTerminated();
      // MergeSort passes the right item as a, so only a strictly negative answer moves it ahead of
      // the left one.
      return ToDouble(CallFunctionValue(c, *compare, pair, 2)) < 0;
    });
  } else {
    MergeSort(sorted, [](const Value& a, const Value& b) {
      // Without a compare function items compare as texts, so 10 sorts before 9.
      return Compare(Value(ToText(a)), Value(ToText(b))) < 0;
    });
  }
  // The sorted items refill the front slots they were moved from, ahead of the Empty tail.
  std::move(sorted.begin(), sorted.end(), items.begin());
}

Value ArrayMember(Ctx& c, Value& self, const std::u16string& name, std::vector<Value>& args) {
  // An Empty variable becomes an empty array for push, pop and the other changing members.
  // Assigning it to self makes the change persist.
  if (self.IsEmpty() && IsArrayChangingMember(name)) self = Value::FromArray({});
  if (!self.IsArray()) ThrowError("Object required");
  // items and n are read before any MutableItems call, which may replace the storage.
  const std::vector<Value>& items = self.Items();
  const size_t n = items.size();
  if (name == u"PUSH") {
    // The size is checked before the storage changes, so a push that fails leaves the array as it
    // was.
    CheckArraySize(n + args.size());
    // MutableItems gives this value its own storage; args is consumed, with its values moved in.
    auto& out = self.MutableItems();
    for (Value& a : args)
      out.push_back(std::move(a));
    return Int(out.size());
  }
  if (name == u"UNSHIFT") {
    CheckArraySize(n + args.size());
    auto& out = self.MutableItems();
    out.insert(out.begin(), std::make_move_iterator(args.begin()),
               std::make_move_iterator(args.end()));
    return Int(out.size());
  }
  if (name == u"POP" || name == u"SHIFT") {
    // An empty array returns Empty and leaves the storage untouched.
    if (n == 0) return Value();
    auto& out = self.MutableItems();
    bool last = name == u"POP";
    Value taken = std::move(last ? out.back() : out.front());
    out.erase(last ? out.end() - 1 : out.begin());
    return taken;
  }
  if (name == u"REVERSE") {
    auto& out = self.MutableItems();
    std::reverse(out.begin(), out.end());
    // Returns self, which shares the reversed storage.
    return self;
  }
  if (name == u"SORT") {
    // Sorts a copy, then swaps it into self's own storage, so other values that shared the old
    // array keep the old order.
    std::vector<Value> sorted = items;
    Sort(c, sorted, Arg(args, 0));
    self.MutableItems().swap(sorted);
    return self;
  }
  if (name == u"JOIN") return Value(Join(items, TextArg(args, 0, u",")));
  if (name == u"TOSTRING") return Value(Join(items, u","));
  if (name == u"INDEXOF" || name == u"INCLUDES" || name == u"LASTINDEXOF") {
    // Items are compared with StrictEqual; with no argument the search is for Empty.
    Value find = args.empty() ? Value() : args[0];
    if (name == u"LASTINDEXOF") {
      // lastIndexOf scans every item from the last one back.
      for (size_t i = n; i-- > 0;)
        if (StrictEqual(items[i], find)) return Int(i);
      return Value(-1);
    }
    // A negative fromIndex counts from the end.
    for (size_t i = FromEnd(Position(args, 1, 0), n); i < n; ++i) {
      if (StrictEqual(items[i], find)) return name == u"INCLUDES" ? Value(true) : Int(i);
    }
    return name == u"INCLUDES" ? Value(false) : Value(-1);
  }
  if (name == u"SLICE") {
    size_t a = FromEnd(Position(args, 0, 0), n);
    size_t b = FromEnd(Position(args, 1, static_cast<double>(n)), n);
    // Example: [1,2,3,4].slice(-2) has a = 2 and b = 4, and gives [3,4].
    if (a >= b) return Value::FromArray({});
    return Value::FromArray(std::vector<Value>(items.begin() + a, items.begin() + b));
  }
  if (name == u"CONCAT") {
    std::vector<Value> out = items;
    for (const Value& a : args) {
      // Array arguments are spread one level; any other value is appended as a single item.
      if (a.IsArray()) {
        out.insert(out.end(), a.Items().begin(), a.Items().end());
      } else {
        out.push_back(a);
      }
      CheckArraySize(out.size());
    }
    return Value::FromArray(std::move(out));
  }
  if (name == u"FOREACH" || name == u"MAP" || name == u"FILTER") {
    if (args.empty()) ThrowError("Function expected");
    const Value fn = args[0];
    const std::vector<Value> snapshot = items;  // the callback may change the array
    std::vector<Value> out;
    for (size_t i = 0; i < snapshot.size(); ++i) {
      // The callback gets the item and its index.
      Value pair[2] = {snapshot[i], Int(i)};
      Value r = CallFunctionValue(c, fn, pair, 2);
      if (name == u"MAP") {
        out.push_back(std::move(r));
      } else if (name == u"FILTER" && ToConditionTruth(r)) {
        out.push_back(snapshot[i]);
      }
    }
    return name == u"FOREACH" ? Value() : Value::FromArray(std::move(out));
  }
  NoMember(name);
}

}  // namespace

bool IsArrayChangingMember(const std::u16string& upperName) {
  return upperName == u"PUSH" || upperName == u"POP" || upperName == u"SHIFT" ||
         upperName == u"UNSHIFT" || upperName == u"REVERSE" || upperName == u"SORT";
}

Value CallValueMember(Ctx& c, Value& self, const std::u16string& upperName,
                      std::vector<Value>& args) {
  // A String's text is passed by reference; a byte string is first decoded into a new text.
  if (self.IsString()) return TextMember(c, self.RawText(), upperName, args);
  if (self.kind() == Kind::Bytes) return TextMember(c, ToText(self), upperName, args);
  if (self.IsNumber() && upperName == u"TOSTRING") return Value(ToText(self));
  // Everything else goes to ArrayMember, which throws Object required unless self is an array, or
  // Empty with a changing member.
  return ArrayMember(c, self, upperName, args);
}

Value CallFunctionValue(Ctx& c, const Value& function, const Value* args, size_t count) {
  // Only a text naming a procedure visible to the interpreter can be called. Any other value, or
  // an unknown name, gives Function expected.
  const ScriptFunction* fn =
      function.IsText() ? c.exec.interp.FindVisibleProcedure(ToText(function)) : nullptr;
  if (!fn) ThrowError("Function expected");
  // The frame holds at least as many slots as there are parameters, even when slotCount is
  // smaller.
  StackFrame frame(c.exec.stack, static_cast<size_t>(std::max(fn->slotCount, fn->paramCount)));
  Value* slots = frame.slots();
  // Arguments beyond the parameter count are dropped.
  const size_t given = std::min(count, static_cast<size_t>(fn->paramCount));
  for (size_t i = 0; i < given; ++i)
    slots[i] = args[i];
  Ctx inner{slots, c.exec};
  // Defaults are evaluated in order in the new frame's context, so a default can read the
  // parameters placed before it.
  for (size_t i = given; i < static_cast<size_t>(fn->paramCount); ++i) {
    if (fn->defaults[i]) slots[i] = fn->defaults[i]->Eval(inner);
  }
  // RunFunction runs the body over the filled slots and returns its result.
  return RunFunction(c.exec, *fn, slots);
}

}  // namespace bv::script
