/*
 * Stores string and integer values for THash keys. FindIndex and AddOrFindIndex turn a key into a
 * value index, and values_ is read or written at that index. THash calls the protected hooks back
 * to clear, move, trim or empty values_ as keys change.
 */
#include "text/hash_tables.h"

namespace bv {

UString TStringHash::Items(UStringView key) const {
  const int index = FindIndex(key);
  return index < 0 ? UString() : values_[index];
}

void TStringHash::SetItem(UStringView key, UString value) {
  bool added = false;
  values_[AddOrFindIndex(key, added)] = std::move(value);
}

void TStringHash::ForEachItem(
    const std::function<void(const UString&, const UString&)>& visit) const {
  ForEachKey([&](const UString& key, int index) { visit(key, values_[index]); });
}

void TStringHash::DeleteIndex(int index) {
  // Swapping with an empty temporary releases the string's storage, not just its contents.
  UString().swap(values_[index]);
}
void TStringHash::MoveIndex(int from, int to) {
  values_[to] = std::move(values_[from]);
}
void TStringHash::TrimIndexes(int count) {
  values_.resize(count);
}
void TStringHash::ClearIndexes() {
  values_.clear();
}
int TStringHash::IndexHigh() const {
  // One below the size, so an empty values_ reports -1.
  return static_cast<int>(values_.size()) - 1;
}

int32_t TIntegerHash::Items(UStringView key) const {
  const int index = FindIndex(key);
  // A missing key reads as -1, the same as a stored -1.
  return index < 0 ? -1 : values_[index];
}

void TIntegerHash::SetItem(UStringView key, int32_t value) {
  bool added = false;
  values_[AddOrFindIndex(key, added)] = value;
}

void TIntegerHash::DeleteIndex(int index) {
  values_[index] = 0;
}
void TIntegerHash::MoveIndex(int from, int to) {
  values_[to] = values_[from];
}
void TIntegerHash::TrimIndexes(int count) {
  values_.resize(count);
}
void TIntegerHash::ClearIndexes() {
  values_.clear();
}
int TIntegerHash::IndexHigh() const {
  return static_cast<int>(values_.size()) - 1;
}

}  // namespace bv
