// THash: the program's dictionary core. Keys sit in 128 fixed buckets chosen by a cheap hash that
// reads only the first L bytes of a key of L characters; the bucket layout fixes the iteration
// order, which scripts can see. Values live in a descendant's array, addressed by value index.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "text/ustring.h"

namespace bv {

class EHashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EHashIterateError : public EHashError {
 public:
  using EHashError::EHashError;
};

// The bucket hash. Only the first `key.size()` bytes of the UTF-16 data take part.
uint32_t HashKey(UStringView key);

class THash {
 public:
  static constexpr int kHashBits = 7;
  static constexpr int kBucketCount = 1 << kHashBits;
  static constexpr uint32_t kBucketMask = kBucketCount - 1;
  // Deletions leave this many spare indexes before the value array is compacted.
  static constexpr size_t kCompactSpareMinimum = 100;

  THash();
  virtual ~THash() = default;
  THash(const THash&) = delete;
  THash& operator=(const THash&) = delete;

  bool Exists(UStringView key) const;
  bool Delete(UStringView key);
  bool Rename(UStringView oldKey, UStringView newKey);
  int ItemCount() const { return static_cast<int>(index_.size()); }
  void Clear();

  void Restart();
  bool Next();
  bool Prev();  // throws EHashIterateError after a change since Restart
  const UString& CurrentKey() const;
  // Visits every key in iteration order without touching the iterator.
  void ForEachKey(const std::function<void(const UString& key, int valueIndex)>& visit) const;

  bool AutoCompact() const { return autoCompact_; }
  void SetAutoCompact(bool on) { autoCompact_ = on; }

 protected:
  // Value array operations of a descendant.
  virtual void DeleteIndex(int index) = 0;
  virtual void MoveIndex(int from, int to) = 0;
  virtual void TrimIndexes(int count) = 0;
  virtual void ClearIndexes() = 0;
  virtual int IndexHigh() const = 0;

  // Value index of `key`, or -1.
  int FindIndex(UStringView key) const;
  // Value index for `key`, adding the key (and a value slot, sized by the descendant) when missing.
  // `added` tells which happened.
  int AddOrFindIndex(UStringView key, bool& added);

 private:
  struct Record {
    uint32_t hash;
    int32_t valueIndex;
    const UString* key;  // points at the key held by index_, whose nodes never move
  };
  struct Location {
    uint32_t bucket;
    uint32_t pos;
  };
  struct KeyHasher {
    using is_transparent = void;
    size_t operator()(UStringView key) const { return std::hash<UStringView>{}(key); }
  };
  using KeyIndex = std::unordered_map<UString, Location, KeyHasher, std::equal_to<>>;

  static int BucketOf(uint32_t hash) { return static_cast<int>(hash & kBucketMask); }
  int TakeFreeIndex();
  void AppendRecord(UStringView key, int valueIndex);
  Record& RecordAt(const Location& at) { return buckets_[at.bucket][at.pos]; }
  // Removes the record of `at` (moving its bucket's last record into the gap); returns its value
  // index.
  int RemoveRecord(KeyIndex::iterator at);
  void CompactIfWorthIt();
  void Compact();

  std::vector<Record> buckets_[kBucketCount];
  // Exact-key index beside the buckets: keys with a common prefix share one bucket, and a plain
  // bucket scan would make their lookups quadratic.
  KeyIndex index_;
  std::vector<int> spareIndexes_;
  bool autoCompact_ = true;

  int iterBucket_ = -1;   // -1 before the first bucket, kBucketCount behind the last
  uint32_t iterPos_ = 0;  // the gap before this record of iterBucket_
  UString currentKey_;
  bool iteratorValid_ = true;
};

}  // namespace bv
