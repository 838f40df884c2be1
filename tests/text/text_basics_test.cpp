/*
 * Tests basic text helpers: UTF-8 conversion with replacement of bad input, decoding and encoding
 * per code page, case-insensitive and case-sensitive search, ASCII-only lowering, replacing text
 * and looking it up in a list. It also checks the shared `HandleTable`, which maps positive
 * numbers to typed pointers, never reuses a number and hands out distinct numbers under concurrent
 * adds.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/ustring.h"
#include "text/codepage.h"
#include "text/handle_table.h"
#include "text/text_case.h"

namespace bv {
namespace {

TEST(Utf8, RoundTripsEveryPlane) {
  const UString text = u"a\u00e9\u4e2d\U0001F600z";
  EXPECT_EQ(Utf8ToText(TextToUtf8(text)), text);
  EXPECT_EQ(TextToUtf8(u"\u4e2d"), "\xe4\xb8\xad");
}

// Each malformed byte becomes its own replacement character rather than the whole sequence being
// dropped.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    UString text;
  } cases[] = {
      {"a\xff"
       "b",
       u"a\uFFFDb"},
      {"\xe4\xb8", u"\uFFFD\uFFFD"},            // truncated
      {"\xc0\xaf", u"\uFFFD\uFFFD"},            // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8ToText(c.bytes), c.text) << c.bytes;
  // A lone high surrogate also becomes a replacement character when encoding, and the `x` after it
  // survives.
  EXPECT_EQ(TextToUtf8(u"\xD800x"), "\xef\xbf\xbdx");
}

TEST(CodePage, DecodesAndEncodesEachKnownPage) {
  struct Case {
    int codePage;
    std::string bytes;
    UString text;
  } cases[] = {
      {kCodePageGbk, "\xd6\xd0\xce\xc4 ok", u"\u4e2d\u6587 ok"},
      {kCodePageBig5, "\xa4\xa4\xa4\xe5", u"\u4e2d\u6587"},
      {kCodePageShiftJis, "\x93\xfa\x96\x7b", u"\u65e5\u672c"},
      {kCodePageUtf8, "\xe4\xb8\xad", u"\u4e2d"},
      {kCodePageUtf16Le, std::string("\x2d\x4e\x41\x00", 4), u"\u4e2dA"},
  };
  // Each case runs both ways, so the encoder must give back the exact input bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeCodePage(c.bytes, c.codePage), c.text) << c.codePage;
    EXPECT_EQ(EncodeCodePage(c.text, c.codePage), c.bytes) << c.codePage;
  }
}

TEST(CodePage, GbkDecodesBeyondTwoByteCodesAndMarksBadBytes) {
  // Four-byte GB18030 codes for U+00C9 and U+1F600: decoding 936 as GB18030 keeps them.
  EXPECT_EQ(DecodeCodePage("\x81\x30\x87\x37", kCodePageGbk), u"\u00c9");
  EXPECT_EQ(DecodeCodePage("\x94\x39\xfc\x36", kCodePageGbk), u"\U0001F600");
  // A lead byte with no second byte at the end becomes a replacement character.
  EXPECT_EQ(DecodeCodePage("a\xd6", kCodePageGbk), u"a\uFFFD");
  // A character the page cannot hold, here a lone surrogate, is written as `?`.
  EXPECT_EQ(EncodeCodePage(u"\u4e2d\xD800", kCodePageBig5), "\xa4\xa4?");
}

TEST(TextCase, PosTextIgnoresCaseBeyondAscii) {
  // Positions are 1-based and 0 means not found.
  EXPECT_EQ(PosText(u"B", u"abc"), 2);
  EXPECT_EQ(PosText(u"\u00c9t\u00c9", u"l'\u00e9t\u00e9"), 3);
  EXPECT_EQ(PosText(u"\u0391", u"x\u03b1"), 2);
  // The third argument is a 1-based start. Starting at 2 passes over the first `a`, so the one at
  // 3 is found.
  EXPECT_EQ(PosText(u"a", u"aXa", 2), 3);
  EXPECT_EQ(PosText(u"a", u""), 0);
  EXPECT_EQ(PosText(u"a", u"a", 0), 0);
  // An empty needle returns the start while the start is at most length + 1. For `abc` that is 4,
  // so 4 gives 4 and 5 gives 0.
  EXPECT_EQ(PosText(u"", u"abc", 2), 2);
  EXPECT_EQ(PosText(u"", u"abc", 4), 4);
  EXPECT_EQ(PosText(u"", u"abc", 5), 0);
}

TEST(TextCase, PosIsCaseSensitiveAndEmptyNeverFound) {
  EXPECT_EQ(Pos(u"b", u"abc"), 2);
  EXPECT_EQ(Pos(u"B", u"abc"), 0);
  // Unlike `PosText`, `Pos` never reports an empty needle as found.
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  EXPECT_EQ(Pos(u"a", u""), 0);
}

TEST(TextCase, AsciiLowerKeepsPositions) {
  // Only ASCII letters change, so every character keeps its index.
  EXPECT_EQ(AsciiLower(u"AbC\u00c9\u0391"), u"abc\u00c9\u0391");
}

TEST(TextCase, ReplaceAllTextAndIndexOfText) {
  EXPECT_EQ(ReplaceAllText(u"aXbxc", u"x", u"--"), u"a--b--c");
  EXPECT_EQ(ReplaceAllText(u"abc", u"", u"z"), u"abc");
  // Replacement runs left to right without overlap. The first `aa` becomes `a` and the third `a`
  // stays, giving `aa`.
  EXPECT_EQ(ReplaceAllText(u"aaa", u"aa", u"a"), u"aa");
  std::vector<UString> list{u"one", u"Two"};
  // `IndexOfText` looks names up ignoring case and gives a 0-based index, or -1 when missing.
  EXPECT_EQ(IndexOfText(u"TWO", list), 1);
  EXPECT_EQ(IndexOfText(u"three", list), -1);
}

TEST(HandleTable, NumbersArePositiveTypedAndNotReused) {
  int a = 1;
  double b = 2;
  // The table is a process-wide singleton, so each test removes what it added.
  HandleTable& table = HandleTable::Instance();
  int32_t ia = table.Add(&a);
  int32_t ib = table.Add(&b);
  EXPECT_GT(ia, 0);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(table.Find<int>(ia), &a);
  // `Find` checks the stored type, so asking for a `double` under an `int` entry gives null.
  EXPECT_EQ(table.Find<double>(ia), nullptr);  // wrong kind
  table.Remove(ia);
  EXPECT_EQ(table.Find<int>(ia), nullptr);
  // Adding the same pointer after a removal still gets a new number.
  int32_t again = table.Add(&a);
  EXPECT_NE(again, ia);
  table.Remove(again);
  table.Remove(ib);
  {
    // `ScopedHandle` adds on construction and removes on leaving the scope.
    ScopedHandle scoped(&a);
    EXPECT_EQ(table.Find<int>(scoped.id()), &a);
    ia = scoped.id();
  }
  EXPECT_FALSE(table.Contains(ia));
}

TEST(HandleTable, ConcurrentAddsGiveDistinctNumbers) {
  std::vector<std::thread> threads;
  // Each thread writes only its own list, so the lists need no lock and only `Add` is shared.
  std::vector<std::vector<int32_t>> ids(4);
  int object = 0;
  for (auto& list : ids)
    threads.emplace_back([&list, &object] {
      for (int i = 0; i < 1000; ++i)
        list.push_back(HandleTable::Instance().Add(&object));
    });
  for (auto& t : threads)
    t.join();
  std::vector<int32_t> all;
  for (auto& list : ids)
    all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  // After sorting, any duplicate would sit next to its twin, so `adjacent_find` reaching the end
  // means all 4000 numbers are distinct.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  for (int32_t id : all)
    HandleTable::Instance().Remove(id);
}

}  // namespace
}  // namespace bv
