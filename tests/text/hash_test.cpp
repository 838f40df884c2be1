/*
 * Tests the THash tables (TStringHash, TIntegerHash, TObjectHash) and HashKey. The expected order
 * comes from 128 buckets chosen by HashKey & 127: iteration goes bucket by bucket and, inside a
 * bucket, in insertion order, while a deletion moves the bucket's last record into the gap. Other
 * tests pin down exact key matching, the defaults for missing keys, the iterator becoming invalid
 * after changes, Prev stepping and TObjectHash freeing what it owns. ModelHash is a direct reading
 * of those bucket rules, and a long random run compares the real table against it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/hash.h"
#include "text/hash_tables.h"

namespace bv {
namespace {

// Restart must come first; Next then returns false once every record has been visited.
std::vector<UString> KeysInOrder(THash& hash) {
  std::vector<UString> keys;
  hash.Restart();
  while (hash.Next())
    keys.push_back(hash.CurrentKey());
  return keys;
}

TEST(HashKey, ReadsOnlyTheFirstLengthBytes) {
  EXPECT_EQ(HashKey(u""), 0u);
  EXPECT_EQ(HashKey(u"a"), 0x00610061u);
  EXPECT_EQ(HashKey(u"abcd"), 0x00A00061u);
  // Two characters are four bytes, of which only the first two (character one) count.
  EXPECT_EQ(HashKey(u"ab"), HashKey(u"a\u4e2d"));
  // The two addresses differ only late in the string, so they hash alike, while a different host
  // changes the hash.
  EXPECT_EQ(HashKey(u"http://h/book/1.html"), HashKey(u"http://h/book/2.html"));
  EXPECT_NE(HashKey(u"http://h/book/1.html"), HashKey(u"http://x/book/1.html"));
}

// Character codes put 'A' (65) before 'a' (97) and 'b' (98), so that bucket order alone gives A,
// then the shared bucket, then b; a2 stays ahead of a1 because it was inserted first.
TEST(THash, IteratesByBucketThenInsertionOrder) {
  TStringHash hash;
  // One-character keys land in bucket (code & 127); "a" and "a..." keys of length 2 share a bucket.
  for (const char16_t* key : {u"b", u"a2", u"a1", u"A", u"\u00e1"})
    hash.SetItem(key, key);
  // U+00E1 falls into bucket 0x61 as well, after the keys already there.
  EXPECT_EQ(KeysInOrder(hash), (std::vector<UString>{u"A", u"a2", u"a1", u"\u00e1", u"b"}));
  EXPECT_EQ(hash.ItemCount(), 5);
}

// All four keys share one bucket. Deleting ay at index 1 moves aw, the last record, into that
// slot, giving ax, aw, az.
TEST(THash, DeletingMovesTheBucketsLastRecordIntoTheGap) {
  TIntegerHash hash;
  for (const char16_t* key : {u"ax", u"ay", u"az", u"aw"})
    hash.SetItem(key, 1);
  EXPECT_TRUE(hash.Delete(u"ay"));
  EXPECT_EQ(KeysInOrder(hash), (std::vector<UString>{u"ax", u"aw", u"az"}));
  EXPECT_FALSE(hash.Delete(u"ay"));
  EXPECT_EQ(hash.ItemCount(), 3);
}

// Lookups are case-sensitive. A missing key returns the type's default ("", -1 or nullptr) without
// being added, which the counts confirm.
TEST(THash, KeysAreExactAndMissingKeysAreNotAdded) {
  TStringHash strings;
  strings.SetItem(u"Key", u"upper");
  strings.SetItem(u"key", u"lower");
  EXPECT_EQ(strings.Items(u"Key"), u"upper");
  EXPECT_EQ(strings.Items(u"key"), u"lower");
  EXPECT_EQ(strings.Items(u"KEY"), u"");
  EXPECT_FALSE(strings.Exists(u"KEY"));
  EXPECT_EQ(strings.ItemCount(), 2);

  TIntegerHash integers;
  EXPECT_EQ(integers.Items(u"none"), -1);
  TObjectHash<int> objects;
  EXPECT_EQ(objects.Items(u"none"), nullptr);
  EXPECT_EQ(integers.ItemCount() + objects.ItemCount(), 0);
}

// A hash of 0 is an ordinary bucket, not an empty marker. "z" was added first but comes last,
// because bucket 0 is walked before the bucket of z.
TEST(THash, KeysWithHashZeroWork) {
  ASSERT_EQ(HashKey(u"\u0100"), 0u);  // not only the empty key hashes to 0
  TStringHash hash;
  hash.SetItem(u"z", u"last bucket?");
  hash.SetItem(u"", u"empty");
  hash.SetItem(u"\u0100", u"zero");
  EXPECT_TRUE(hash.Exists(u""));
  EXPECT_EQ(hash.Items(u""), u"empty");
  EXPECT_EQ(hash.Items(u"\u0100"), u"zero");
  EXPECT_EQ(KeysInOrder(hash), (std::vector<UString>{u"", u"\u0100", u"z"}));
  EXPECT_TRUE(hash.Rename(u"", u"y"));
  EXPECT_EQ(hash.Items(u"y"), u"empty");
  EXPECT_TRUE(hash.Delete(u"\u0100"));
  EXPECT_EQ(KeysInOrder(hash), (std::vector<UString>{u"y", u"z"}));
}

// Replacing the value of an existing key leaves an iteration valid. Every change below invalidates
// it, even a Delete or Rename that finds nothing: Next returns false, CurrentKey is empty and Prev
// throws.
TEST(THash, ChangesInvalidateTheIteratorButReplacingDoesNot) {
  TStringHash hash;
  hash.SetItem(u"a", u"1");
  hash.SetItem(u"b", u"2");

  hash.Restart();
  ASSERT_TRUE(hash.Next());
  hash.SetItem(u"a", u"replaced");
  EXPECT_EQ(hash.CurrentKey(), u"a");
  EXPECT_TRUE(hash.Next());
  EXPECT_EQ(hash.CurrentKey(), u"b");

  struct Change {
    const char* what;
    void (*apply)(TStringHash&);
  } changes[] = {
      {"add", [](TStringHash& h) { h.SetItem(u"c", u"3"); }},
      {"delete", [](TStringHash& h) { h.Delete(u"c"); }},
      {"delete missing", [](TStringHash& h) { h.Delete(u"missing"); }},
      {"rename", [](TStringHash& h) { h.Rename(u"b", u"d"); }},
      {"rename missing", [](TStringHash& h) { h.Rename(u"missing", u"e"); }},
      {"clear", [](TStringHash& h) { h.Clear(); }},
  };
  for (const auto& change : changes) {
    // Restart makes the iteration valid again before each change is applied.
    hash.Restart();
    ASSERT_TRUE(hash.Next()) << change.what;
    change.apply(hash);
    EXPECT_FALSE(hash.Next()) << change.what;
    EXPECT_EQ(hash.CurrentKey(), u"") << change.what;
    try {
      hash.Prev();
      ADD_FAILURE() << change.what << ": Prev did not raise";
    } catch (const EHashIterateError& error) {
      EXPECT_STREQ(error.what(),
                   "Cannot get Next as the hash has been modified since Restart was called");
    }
  }
}

// The keys sit in buckets a, b, c, so iteration visits a, b, c whatever the insertion order. After
// Next lands on a record, the position is behind it, so the first Prev returns that same record.
TEST(THash, PrevWalksBackFromBehindTheCurrentRecord) {
  TStringHash hash;
  for (const char16_t* key : {u"c", u"a", u"b"})
    hash.SetItem(key, u"");
  hash.Restart();
  EXPECT_FALSE(hash.Prev());
  ASSERT_TRUE(hash.Next());
  ASSERT_TRUE(hash.Next());
  EXPECT_EQ(hash.CurrentKey(), u"b");
  ASSERT_TRUE(hash.Prev());
  EXPECT_EQ(hash.CurrentKey(), u"b");  // the same key again
  ASSERT_TRUE(hash.Prev());
  EXPECT_EQ(hash.CurrentKey(), u"a");
  EXPECT_FALSE(hash.Prev());
  // Past the end and back.
  while (hash.Next()) {
  }
  // Once Next has run past the end, Prev returns the last record, c.
  ASSERT_TRUE(hash.Prev());
  EXPECT_EQ(hash.CurrentKey(), u"c");
}

// Renaming onto an existing key overwrites that key's value and leaves one record. Renaming a key
// to itself keeps its value.
TEST(THash, RenameKeepsTheValueAndReplacesTheTarget) {
  TStringHash hash;
  hash.SetItem(u"old", u"value");
  hash.SetItem(u"target", u"lost");
  EXPECT_FALSE(hash.Rename(u"missing", u"x"));
  EXPECT_FALSE(hash.Exists(u"x"));
  EXPECT_TRUE(hash.Rename(u"old", u"new"));
  EXPECT_FALSE(hash.Exists(u"old"));
  EXPECT_EQ(hash.Items(u"new"), u"value");
  EXPECT_TRUE(hash.Rename(u"new", u"target"));
  EXPECT_EQ(hash.Items(u"target"), u"value");
  EXPECT_EQ(hash.ItemCount(), 1);
  EXPECT_TRUE(hash.Rename(u"target", u"target"));
  EXPECT_EQ(hash.Items(u"target"), u"value");
}

// Counts live instances through a shared counter, so the test can see exactly when the table
// destroys an object.
struct Tracked {
  explicit Tracked(int* alive) : alive(alive) { ++*alive; }
  ~Tracked() { --*alive; }
  int* alive;
};

TEST(TObjectHash, OwnsAndFreesItsObjects) {
  int alive = 0;
  {
    TObjectHash<Tracked> hash;
    hash.SetItem(u"a", std::make_unique<Tracked>(&alive));
    hash.SetItem(u"b", std::make_unique<Tracked>(&alive));
    hash.SetItem(u"c", std::make_unique<Tracked>(&alive));
    EXPECT_EQ(alive, 3);
    hash.SetItem(u"a", std::make_unique<Tracked>(&alive));  // replaced one freed
    EXPECT_EQ(alive, 3);
    Tracked* same = hash.Items(u"a");
    // Hands back a pointer the table already owns. The table must keep that object rather than
    // free it, or Items would return a dangling pointer.
    hash.SetItem(u"a", std::unique_ptr<Tracked>(same));  // storing it again keeps it
    EXPECT_EQ(hash.Items(u"a"), same);
    EXPECT_EQ(alive, 3);
    hash.Delete(u"b");
    EXPECT_EQ(alive, 2);
    // The object stored under c is destroyed, and a's object moves to c, so one remains alive.
    hash.Rename(u"a", u"c");  // c's object is released, a's survives under c
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(hash.Items(u"c"), same);
    hash.Clear();
    EXPECT_EQ(alive, 0);
    // Left for the table's destructor, which must free it, as the final count shows.
    hash.SetItem(u"d", std::make_unique<Tracked>(&alive));
  }
  EXPECT_EQ(alive, 0);
}

// A direct reading of the table's rules (bucket scan, last record into the gap) to compare order
// and contents with after random changes; it includes the compaction that deletions trigger.
class ModelHash {
 public:
  void Set(const UString& key, int value) {
    // An existing key keeps its slot and only its value changes; a new key is appended to the end
    // of its bucket.
    for (auto& [k, v] : buckets_[HashKey(key) & 127])
      if (k == key) {
        v = value;
        return;
      }
    buckets_[HashKey(key) & 127].push_back({key, value});
  }
  bool Delete(const UString& key) {
    auto& bucket = buckets_[HashKey(key) & 127];
    for (size_t i = 0; i < bucket.size(); ++i)
      if (bucket[i].first == key) {
        // Copies the last record over the found one and pops the end; when the found record is
        // itself the last, it simply goes.
        bucket[i] = bucket.back();
        bucket.pop_back();
        return true;
      }
    return false;
  }
  bool Rename(const UString& from, const UString& to) {
    int value = 0;
    bool found = false;
    // Keys are unique within a bucket, so at most one record matches even without a break.
    for (const auto& [k, v] : buckets_[HashKey(from) & 127])
      if (k == from) {
        value = v;
        found = true;
      }
    if (!found) return false;
    // Deleting and then setting puts the renamed record at the end of the target bucket, or over
    // the target's value if that key exists. Renaming to the same key also moves it to the end.
    Delete(from);
    Set(to, value);
    return true;
  }
  std::vector<std::pair<UString, int>> Contents() const {
    std::vector<std::pair<UString, int>> all;
    // Concatenating buckets 0 to 127 gives the order that Restart and Next are expected to follow.
    for (const auto& bucket : buckets_)
      all.insert(all.end(), bucket.begin(), bucket.end());
    return all;
  }

 private:
  std::vector<std::pair<UString, int>> buckets_[128];
};

TEST(THash, MatchesTheBucketRulesAfterRandomChanges) {
  // A fixed seed makes the run repeatable, and mt19937's output is the same on every standard
  // library.
  std::mt19937 random(7);
  TIntegerHash hash;
  ModelHash model;
  auto randomKey = [&] {
    // A shared prefix puts many keys into few buckets.
    return AsciiToText("http://site/book/" + std::to_string(random() % 400) + ".html");
  };
  for (int step = 0; step < 20000; ++step) {
    const UString key = randomKey();
    // Half the steps set a value, a quarter delete and a quarter rename, so the table both grows
    // and shrinks over about 400 distinct keys.
    switch (random() % 4) {
      case 0:
      case 1: {
        const int value = static_cast<int>(random() % 1000);
        hash.SetItem(key, value);
        model.Set(key, value);
        break;
      }
      case 2:
        ASSERT_EQ(hash.Delete(key), model.Delete(key));
        break;
      case 3: {
        const UString to = randomKey();
        ASSERT_EQ(hash.Rename(key, to), model.Rename(key, to));
        break;
      }
    }
  }
  // Mass deletion leaves hundreds of spare indexes, so the value array gets compacted.
  std::vector<UString> many;
  for (int i = 0; i < 1000; ++i) {
    many.push_back(AsciiToText("k" + std::to_string(i)));
    hash.SetItem(many.back(), i);
    model.Set(many.back(), i);
  }
  std::shuffle(many.begin(), many.end(), random);
  // Deleting 700 of the 1000 new keys in shuffled order leaves gaps across many buckets before the
  // final comparison.
  for (int i = 0; i < 700; ++i) {
    hash.Delete(many[i]);
    model.Delete(many[i]);
  }
  const auto expected = model.Contents();
  std::vector<std::pair<UString, int>> actual;
  hash.Restart();
  while (hash.Next())
    actual.push_back({hash.CurrentKey(), hash.Items(hash.CurrentKey())});
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(hash.ItemCount(), static_cast<int>(expected.size()));
}

}  // namespace
}  // namespace bv
