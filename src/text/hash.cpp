/*
 * Maps string keys to small integer value indexes. Each key has a record in one of a fixed number
 * of buckets chosen from HashKey, and index_ maps the key to that record's bucket and position.
 * Freed value indexes are kept in spareIndexes_ for reuse, and Compact renumbers the values
 * downward to close the gaps. Restart, Next and Prev walk the buckets in order, and any insert,
 * delete or rename invalidates that walk.
 */
#include "text/hash.h"

#include <algorithm>

namespace bv {

namespace {

// Byte `i` of the little-endian UTF-16 data of `key`.
inline uint32_t KeyByte(UStringView key, size_t i) {
  // Byte i belongs to unit i / 2: even bytes take its low half and odd bytes its high half, as in
  // little-endian storage.
  const char16_t unit = key[i / 2];
  return (i % 2 == 0) ? (unit & 0xFFu) : (unit >> 8);
}

constexpr char kIterateError[] =
    "Cannot get Next as the hash has been modified since Restart was called";

}  // namespace

uint32_t HashKey(UStringView key) {
  // The length counts characters but the data is read as bytes: only the first L bytes count.
  const size_t length = key.size();
  uint32_t a = 0;
  uint32_t b = 0;
  const size_t wholeWords = length / 4;
  for (size_t w = 0; w < wholeWords; ++w) {
    const size_t at = w * 4;
    a += KeyByte(key, at) | (KeyByte(key, at + 1) << 8) | (KeyByte(key, at + 2) << 16) |
         (KeyByte(key, at + 3) << 24);
    b += a;
  }
  // For "ab", L is 2 and there are no whole words. The tail is 0x61 | 0 << 8 = 0x61, so a = b =
  // 0x61 and the hash is 0x610061.
  uint32_t tail = 0;
  for (size_t i = 0; i < length % 4; ++i)
    tail |= KeyByte(key, wholeWords * 4 + i) << (8 * i);
  a += tail;
  b += a;
  return (b << 16) ^ a;
}

THash::THash() = default;

int THash::FindIndex(UStringView key) const {
  // Keys with hash 0 (the empty key, and a few others) live in bucket 0 like any other key.
  const auto found = index_.find(key);
  if (found == index_.end()) return -1;
  // The index_ entry locates the record, and the record holds the value index.
  return buckets_[found->second.bucket][found->second.pos].valueIndex;
}

bool THash::Exists(UStringView key) const {
  return FindIndex(key) >= 0;
}

int THash::TakeFreeIndex() {
  // Freed indexes are reused, last freed first, before any new index is made above the highest.
  if (!spareIndexes_.empty()) {
    const int index = spareIndexes_.back();
    spareIndexes_.pop_back();
    return index;
  }
  const int index = IndexHigh() + 1;
  TrimIndexes(index + 1);
  return index;
}

void THash::AppendRecord(UStringView key, int valueIndex) {
  const uint32_t hash = HashKey(key);
  const int bucketNumber = BucketOf(hash);
  std::vector<Record>& bucket = buckets_[bucketNumber];
  const Location at{static_cast<uint32_t>(bucketNumber), static_cast<uint32_t>(bucket.size())};
  // The record points at the map node's own key. Node addresses in an unordered_map survive
  // rehashing, so the pointer stays valid until that entry is erased. Callers only append keys
  // that are absent.
  const auto node = index_.emplace(UString(key), at).first;
  bucket.push_back(Record{hash, valueIndex, &node->first});
  iteratorValid_ = false;
}

int THash::AddOrFindIndex(UStringView key, bool& added) {
  const int existing = FindIndex(key);
  added = existing < 0;
  if (!added) return existing;
  const int index = TakeFreeIndex();
  AppendRecord(key, index);
  return index;
}

int THash::RemoveRecord(KeyIndex::iterator at) {
  std::vector<Record>& bucket = buckets_[at->second.bucket];
  const uint32_t pos = at->second.pos;
  const int valueIndex = bucket[pos].valueIndex;
  // The last record fills the gap and its index_ entry is updated. That keeps each bucket dense
  // but changes the order within it.
  if (pos + 1 != bucket.size()) {
    bucket[pos] = bucket.back();
    index_.find(*bucket[pos].key)->second.pos = pos;
  }
  bucket.pop_back();
  index_.erase(at);
  return valueIndex;
}

bool THash::Delete(UStringView key) {
  iteratorValid_ = false;
  const auto found = index_.find(key);
  if (found == index_.end()) return false;
  const int valueIndex = RemoveRecord(found);
  DeleteIndex(valueIndex);
  // The value slot is cleared and its number kept for reuse.
  spareIndexes_.push_back(valueIndex);
  CompactIfWorthIt();
  return true;
}

bool THash::Rename(UStringView oldKey, UStringView newKey) {
  iteratorValid_ = false;
  const auto found = index_.find(oldKey);
  if (found == index_.end()) return false;
  // The old key is removed first, so renaming a key to itself simply appends it again with its own
  // value.
  const int valueIndex = RemoveRecord(found);
  const auto target = index_.find(newKey);
  // An existing target key loses its own value and takes over the old key's value.
  if (target != index_.end()) {
    Record& record = RecordAt(target->second);
    DeleteIndex(record.valueIndex);
    spareIndexes_.push_back(record.valueIndex);
    record.valueIndex = valueIndex;
  } else {
    AppendRecord(newKey, valueIndex);
  }
  CompactIfWorthIt();
  return true;
}

void THash::Clear() {
  ClearIndexes();
  spareIndexes_.clear();
  for (auto& bucket : buckets_)
    bucket.clear();
  index_.clear();
  iteratorValid_ = false;
  currentKey_.clear();
}

void THash::CompactIfWorthIt() {
  // Compaction needs at least kCompactSpareMinimum spares and twice the highest index to exceed
  // the spare count. With highest index 9 and 10 spares, 18 > 10, so it compacts.
  if (!autoCompact_ || spareIndexes_.size() < kCompactSpareMinimum) return;
  if (2 * static_cast<long long>(IndexHigh()) <= static_cast<long long>(spareIndexes_.size()))
    return;
  Compact();
}

void THash::Compact() {
  const int total = IndexHigh() + 1;
  std::vector<bool> isFree(total, false);
  for (int index : spareIndexes_)
    isFree[index] = true;
  std::vector<int> newIndex(total);
  for (int i = 0; i < total; ++i)
    newIndex[i] = i;
  // The highest used values fill the lowest free slots.
  int low = 0;
  int high = total - 1;
  while (true) {
    while (low < total && !isFree[low])
      ++low;
    while (high >= 0 && isFree[high])
      --high;
    if (low >= high) break;
    MoveIndex(high, low);
    newIndex[high] = low;
    isFree[low] = false;
    isFree[high] = true;
  }
  // Every slot above `high` is now free, so the spare list empties and records take their new
  // numbers.
  TrimIndexes(high + 1);
  spareIndexes_.clear();
  for (auto& bucket : buckets_)
    for (Record& record : bucket)
      record.valueIndex = newIndex[record.valueIndex];
}

void THash::Restart() {
  // The value -1 marks the walk as not started, so the first Next begins at bucket 0.
  iterBucket_ = -1;
  iterPos_ = 0;
  currentKey_.clear();
  iteratorValid_ = true;
}

bool THash::Next() {
  if (!iteratorValid_) return false;
  if (iterBucket_ < 0) {
    iterBucket_ = 0;
    iterPos_ = 0;
  }
  // Skips empty buckets and those already exhausted.
  while (iterBucket_ < kBucketCount && iterPos_ >= buckets_[iterBucket_].size()) {
    ++iterBucket_;
    iterPos_ = 0;
  }
  if (iterBucket_ >= kBucketCount) {
    currentKey_.clear();
    return false;
  }
  currentKey_ = *buckets_[iterBucket_][iterPos_].key;
  ++iterPos_;
  return true;
}

bool THash::Prev() {
  // Prev throws on an invalidated walk, whereas Next returns false.
  if (!iteratorValid_) throw EHashIterateError(kIterateError);
  while (iterBucket_ >= 0) {
    // iterPos_ sits one past the key Next last returned, so Prev first yields that same key again.
    if (iterBucket_ < kBucketCount && iterPos_ > 0) {
      --iterPos_;
      currentKey_ = *buckets_[iterBucket_][iterPos_].key;
      return true;
    }
    --iterBucket_;
    // Stepping below bucket 0 ends the backward walk.
    iterPos_ = iterBucket_ >= 0 ? static_cast<uint32_t>(buckets_[iterBucket_].size()) : 0;
  }
  currentKey_.clear();
  return false;
}

void THash::ForEachKey(const std::function<void(const UString&, int)>& visit) const {
  for (const auto& bucket : buckets_)
    for (const Record& record : bucket)
      visit(*record.key, record.valueIndex);
}

const UString& THash::CurrentKey() const {
  static const UString kNone;
  // An invalidated walk reports the empty key.
  return iteratorValid_ ? currentKey_ : kNone;
}

}  // namespace bv
