/*
 * Sorts a chapter list by a number taken from each entry. matchcontent cuts a key out of the entry
 * with `reg`, and that key becomes the entry's integer value or the sum of its code units. A
 * stable sort of indices is then applied to `first` and, when the lengths match, to `second`, so
 * paired lists stay aligned.
 */
#include "novel/chapter_sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>

#include "base/decimal.h"
#include "text/match_content.h"
#include "text/split.h"

namespace bv {

namespace {

// The integer a key reads as: optional sign and decimal digits within 32 bits, as the program
// reads integers elsewhere.
bool ReadsAsInteger(UStringView key, int64_t& value) {
  if (!key.empty() && key.front() == u'+') key.remove_prefix(1);
  int32_t number = 0;
  if (!ReadInteger(key, number)) return false;
  value = number;
  return true;
}

int64_t SortNumber(UStringView key) {
  int64_t value = 0;
  if (ReadsAsInteger(key, value)) return value;
  // A key that is not an integer falls back to the sum of its UTF-16 code units; for example "ab"
  // gives 97 + 98 = 195.
  int64_t sum = 0;
  for (char16_t c : key)
    sum += c;
  return sum;
}

template <class T>
void Reorder(std::vector<T>& items, const std::vector<size_t>& order) {
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (size_t from : order)
    sorted.push_back(std::move(items[from]));
  items = std::move(sorted);
}

}  // namespace

void SortChapters(TArrStr& first, TArrStr& second, UStringView reg) {
  std::vector<int64_t> numbers;
  numbers.reserve(first.size());
  for (const UString& entry : first)
    numbers.push_back(SortNumber(matchcontent(entry, reg)));
  std::vector<size_t> order(first.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Indices are sorted instead of entries so the same permutation can be applied to `second`. Each
  // number is computed once beforehand, not inside the comparator.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return numbers[a] < numbers[b]; });
  const bool moveSecond = second.size() == first.size();
  Reorder(first, order);
  if (moveSecond) Reorder(second, order);
}

}  // namespace bv
