// The three value kinds over THash: strings (the base of the script dictionary), 32-bit integers
// and owned objects (host registries).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "text/hash.h"
#include "text/ustring.h"

namespace bv {

class TStringHash : public THash {
 public:
  // The value, or "" for a missing key (the key is not added).
  UString Items(UStringView key) const;
  void SetItem(UStringView key, UString value);
  // Every entry in iteration order; the iterator stays where it is.
  void ForEachItem(
      const std::function<void(const UString& key, const UString& value)>& visit) const;

 protected:
  void DeleteIndex(int index) override;
  void MoveIndex(int from, int to) override;
  void TrimIndexes(int count) override;
  void ClearIndexes() override;
  int IndexHigh() const override;

 private:
  std::vector<UString> values_;
};

// The dictionary scripts see (with an iterator they drive); the start parameters of a runner.
class TInfo final : public TStringHash {};

class TIntegerHash : public THash {
 public:
  // The value, or -1 for a missing key (the key is not added).
  int32_t Items(UStringView key) const;
  void SetItem(UStringView key, int32_t value);

 protected:
  void DeleteIndex(int index) override;
  void MoveIndex(int from, int to) override;
  void TrimIndexes(int count) override;
  void ClearIndexes() override;
  int IndexHigh() const override;

 private:
  std::vector<int32_t> values_;
};

// Owns its objects: a replaced or deleted object is destroyed.
template <class T>
class TObjectHash : public THash {
 public:
  // The object, or nullptr for a missing key (the key is not added).
  T* Items(UStringView key) const {
    const int index = FindIndex(key);
    return index < 0 ? nullptr : values_[index].get();
  }
  void SetItem(UStringView key, std::unique_ptr<T> object) {
    bool added = false;
    const int index = AddOrFindIndex(key, added);
    if (values_[index].get() == object.get()) {
      // Storing the object a key already holds must not destroy it.
      (void)object.release();
      return;
    }
    values_[index] = std::move(object);
  }

 protected:
  void DeleteIndex(int index) override { values_[index].reset(); }
  void MoveIndex(int from, int to) override { values_[to] = std::move(values_[from]); }
  void TrimIndexes(int count) override { values_.resize(count); }
  void ClearIndexes() override { values_.clear(); }
  int IndexHigh() const override { return static_cast<int>(values_.size()) - 1; }

 private:
  std::vector<std::unique_ptr<T>> values_;
};

}  // namespace bv
