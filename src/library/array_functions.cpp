// The array functions: sorting, finding, adding and deleting elements of script arrays. Arrays
// of the wrong kind never raise: they count as empty, or are left as they are.
#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

#include "base/decimal.h"
#include "engine/convert.h"
#include "engine/operators.h"
#include "library/array_functions.h"
#include "script/call_args.h"
#include "text/match_content.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

using script::FunctionRow;
using script::HostCall;
using script::Interpreter;
using script::Value;

// A value that is not an array yields no elements, so callers treat it as an empty array and never
// raise.
std::vector<Value> Elements(const Value& v) {
  return v.IsArray() ? v.Items() : std::vector<Value>();
}

// The array as 32-bit integers; nothing when an element has no integer value.
std::optional<std::vector<int32_t>> Integers(const Value& v) {
  // Nothing is returned for a non-array as well, so callers cannot tell a wrong kind from a bad
  // element.
  if (!v.IsArray()) return std::nullopt;
  std::vector<int32_t> out;
  out.reserve(v.Items().size());
  // The first element without an integer value aborts the whole conversion; a partial list is
  // never returned.
  try {
    for (const Value& item : v.Items())
      out.push_back(script::ToInt32(item));
  } catch (const script::ScriptError&) {
    return std::nullopt;
  }
  return out;
}

Value IntArray(const std::vector<int32_t>& items) {
  // Each int32_t goes through Value's integer constructor, so the result is an array of numbers,
  // not texts.
  std::vector<Value> values(items.begin(), items.end());
  return Value::FromArray(std::move(values));
}

// A failed conversion becomes nothing instead of a script error, so callers can skip or default
// such elements.
std::optional<UString> TextOf(const Value& v) {
  try {
    return script::ToText(v);
  } catch (const script::ScriptError&) {
    return std::nullopt;
  }
}

// An array with elements that are not integers is left as it is.
Value IntSort(HostCall& call, Interpreter&) {
  // The sorted copy is written back only when every element converted; otherwise the argument is
  // not touched at all.
  if (auto items = Integers(call.Arg(0))) {
    std::sort(items->begin(), items->end());
    call.Arg(0) = IntArray(*items);
  }
  return Value();
}

Value InArray(HostCall& call, Interpreter&) {
  // Only when both arguments are usable does the search run; a non-array or a value without text
  // gives -1, like a miss.
  if (!call.Arg(1).IsArray()) return Value(-1);
  const auto wanted = TextOf(call.Arg(0));
  if (!wanted) return Value(-1);
  // Both sides are lowered with ASCII rules only, so "ABC" finds "abc", but letters outside ASCII
  // must match exactly.
  const UString key = AsciiLower(*wanted);
  const std::vector<Value>& items = call.Arg(1).Items();
  for (size_t i = 0; i < items.size(); ++i) {
    // An element without a text form is skipped rather than ending the search.
    auto text = TextOf(items[i]);
    if (text && AsciiLower(*text) == key) return Value(static_cast<int32_t>(i));
  }
  return Value(-1);
}

// Empty, "" and numeric zero all count as empty, so an array holding just 0 or "" is a placeholder
// for ArrayAdd.
bool EqualsEmpty(const Value& v) {
  if (v.IsEmpty()) return true;
  if (v.IsText()) return script::ToText(v).empty();
  if (v.IsNumber()) return script::ToDouble(v) == 0;
  return false;
}

// One empty element is a placeholder that the first added value takes over.
Value ArrayAdd(HostCall& call, Interpreter&) {
  // A non-array first argument starts as no elements, so adding to it produces a one-element
  // array.
  std::vector<Value> items = Elements(call.Arg(0));
  // Only a lone empty element is replaced: [""] plus "a" gives ["a"], but ["", ""] plus "a" gives
  // ["", "", "a"].
  if (items.size() == 1 && EqualsEmpty(items[0])) {
    items[0] = call.Arg(1);
  } else {
    items.push_back(call.Arg(1));
  }
  call.Arg(0) = Value::FromArray(std::move(items));
  return Value();
}

Value ArrayDel(HostCall& call, Interpreter&) {
  std::vector<Value> items = Elements(call.Arg(0));
  const int32_t index = ArgInt(call, 1);
  // The bounds check keeps erase inside the vector; an out-of-range index leaves the array as it
  // was, not rewritten.
  if (index >= 0 && static_cast<size_t>(index) < items.size()) {
    items.erase(items.begin() + index);
    call.Arg(0) = Value::FromArray(std::move(items));
  }
  return Value();
}

Value ArrayDelByIndex(HostCall& call, Interpreter&) {
  const Value& arr = call.Arg(0);
  if (!arr.IsArray()) return Value();
  // A list that is not an array of integers drops nothing, yet the array below is still rebuilt
  // with all its elements.
  const std::vector<int32_t> drop = Integers(call.Arg(1)).value_or(std::vector<int32_t>());
  // The set makes repeated indexes harmless and ignores indexes outside the array: [a,b,c] with
  // [2,0,2] keeps [b].
  const std::set<int32_t> dropped(drop.begin(), drop.end());
  std::vector<Value> kept;
  const std::vector<Value>& items = arr.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!dropped.count(static_cast<int32_t>(i))) kept.push_back(items[i]);
  }
  call.Arg(0) = Value::FromArray(std::move(kept));
  return Value();
}

// Every later position j equal to an earlier i, for i ascending, then j ascending.
Value ArrayGetDuplicate(HostCall& call, Interpreter&) {
  // Case folding uses ASCII upper case, so only ASCII letters compare without case.
  const bool ignoreCase = ArgBool(call, 1);
  std::vector<UString> texts;
  for (const Value& item : Elements(call.Arg(0))) {
    // An element without text compares as "", so two such elements count as repeats of each other.
    UString t = TextOf(item).value_or(UString());
    if (ignoreCase) {
      for (char16_t& c : t)
        c = AsciiUpperChar(c);
    }
    texts.push_back(std::move(t));
  }
  std::vector<int32_t> repeats;
  // Every pair is compared, so a position repeated several times is listed once per earlier match:
  // ["a","b","a","a"] gives [2,3,3].
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      if (texts[i] == texts[j]) repeats.push_back(static_cast<int32_t>(j));
    }
  }
  return IntArray(repeats);
}

// A whole number cut out by the pattern is the key; any other text counts by its code units.
int64_t SortKey(const UString& found) {
  // A sign is taken off first so that "-42" gives -42 and "+7" gives 7.
  UStringView digits(found);
  const bool negative = digits.starts_with(u'-');
  if (negative || digits.starts_with(u'+')) digits.remove_prefix(1);
  int64_t v = 0;
  // At most 18 digits fit in int64_t without overflow; the key is numeric only when every
  // remaining unit was read as digits and there was at least one.
  if (digits.size() <= 18 && ReadDigits(digits, v) == digits.size() && !digits.empty())
    return negative ? -v : v;
  // Otherwise the key is the sum of the code units of the whole found text: "abc" gives 294, ""
  // gives 0, and "-" alone gives 45.
  int64_t sum = 0;
  for (char16_t c : found)
    sum += c;
  return sum;
}

Value ArraySortByReg(HostCall& call, Interpreter&) {
  std::vector<Value> items = Elements(call.Arg(0));
  const UString reg = ArgText(call, 1);
  std::vector<int64_t> keys;
  keys.reserve(items.size());
  for (const Value& item : items)
    keys.push_back(SortKey(matchcontent(TextOf(item).value_or(UString()), reg)));
  std::vector<int32_t> order(items.size());
  // Sorting positions instead of elements keeps the key of each element beside it and lets the
  // positions be returned.
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps equal keys in their original order: keys [30,10,30] give the order
  // [1,0,2].
  std::stable_sort(order.begin(), order.end(),
                   [&keys](int32_t a, int32_t b) { return keys[a] < keys[b]; });
  std::vector<Value> sorted;
  sorted.reserve(items.size());
  for (int32_t i : order)
    sorted.push_back(items[i]);
  call.Arg(0) = Value::FromArray(std::move(sorted));
  // The result tells each new position which old position it came from, for use with
  // arraysortbyindex on a parallel array.
  return IntArray(order);
}

// Applied only when there is one index per element and every index lies inside the array.
Value ArraySortByIndex(HostCall& call, Interpreter&) {
  const std::vector<Value> items = Elements(call.Arg(0));
  const auto indexes = Integers(call.Arg(1));
  // A list that is not all integers, or whose length differs from the array, leaves the array
  // unchanged.
  if (!indexes || indexes->size() != items.size()) return Value();
  std::vector<Value> sorted;
  sorted.reserve(items.size());
  for (int32_t i : *indexes) {
    // One bad index abandons the whole reorder before anything is written back; repeated indexes
    // are allowed and copy elements: [a,b,c] by [2,2,0] gives [c,c,a].
    if (i < 0 || static_cast<size_t>(i) >= items.size()) return Value();
    sorted.push_back(items[i]);
  }
  call.Arg(0) = Value::FromArray(std::move(sorted));
  return Value();
}

// Each row pairs a script declaration with its handler and help text; the declaration gives the
// parameters that the handlers read by position.
constexpr FunctionRow<Interpreter> kRows[] = {
    {u"procedure intsort(var arr:array of integer);", IntSort,
     "Sorts an array of integers in place (an array holding other values stays as it is)."},
    {u"function  inarray(avar:variant;arr:array of const):integer;", InArray,
     "The 0-based index of the first element equal to the value, ignoring ASCII case; -1 when "
     "absent."},
    {u"function  arrayadd(var arr:ArrayString;src:variant):integer;", ArrayAdd,
     "Appends the value to the array (an array of one empty element takes it as its first)."},
    {u"procedure arraydel(var arr:ArrayString;index:integer);", ArrayDel,
     "Removes the element at a 0-based index."},
    {u"procedure arraydelbyindex(var arr:ArrayString;IntArr:ArrayInteger);", ArrayDelByIndex,
     "Removes the elements at the given 0-based indexes."},
    {u"procedure arraygetdulpicate(var arr:ArrayString;ignorecase:boolean=true);",
     ArrayGetDuplicate, "The indexes of the elements that repeat an earlier one."},
    {u"function  arraysortbyreg(var arr:ArrayString;reg:string):Array of Integer", ArraySortByReg,
     "Sorts the array by the number (or text) a pattern cuts from each element; the original "
     "indexes in the new order."},
    {u"procedure arraysortbyindex(var arr:ArrayString;Indexs:array of integer)", ArraySortByIndex,
     "Reorders the array by a list of indexes, one per element."},
};

}  // namespace

// The span only views kRows, which are static, so it stays valid for the program's lifetime.
const std::span<const FunctionRow<Interpreter>> kArrayFunctions = kRows;

}  // namespace bv::library
