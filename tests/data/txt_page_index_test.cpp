#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/db_fixture.h"
#include "data/txt_page_index.h"
#include "text/codepage.h"
#include "text/split.h"

namespace bv {
namespace {

using testing::DbFolder;

// A line of `size` UTF-16 units: a label, then 字 (two bytes in GBK, three in UTF-8), with one
// character outside the basic plane (two units; four bytes in GB18030 and UTF-8).
UString Line(const std::string& label, size_t size) {
  UString line = Utf8ToText(label) + u"\U00020000";
  line.resize(size, u'\u5b57');
  return line;
}

UString Join(const std::vector<UString>& lines, UStringView end) {
  UString text;
  for (const UString& line : lines)
    text += line + UString(end);
  return text;
}

std::string Utf16(UStringView text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

// Twelve non-blank lines of 1,000 characters.
std::vector<UString> TwelveLines() {
  std::vector<UString> lines;
  for (int i = 1; i <= 12; ++i)
    lines.push_back(Line("line" + std::to_string(i), 1000));
  return lines;
}

UString PageOf(const std::vector<UString>& lines, size_t first, size_t end) {
  return Join(std::vector<UString>(lines.begin() + first, lines.begin() + end), u"\r\n");
}

class TxtPages : public DbFolder {
 protected:
  TxtPage Read(const std::string& path, int64_t page, PagePast past = PagePast::kFirstPage,
               int32_t perSize = 5000) {
    TxtPage result;
    UString error;
    EXPECT_TRUE(TxtPageIndex::Instance().Read(Utf8ToText(path), page, past, perSize, result, error))
        << TextToUtf8(error);
    return result;
  }
  // The entry's first and third lines (the digest line between them left out).
  std::string Shape(const std::string& path) {
    const std::string entry = TextToUtf8(TxtPageIndex::Instance().EntryText(Utf8ToText(path)));
    const size_t first = entry.find("\r\n"), second = entry.find("\r\n", first + 2);
    return entry.substr(0, first) + " " + entry.substr(second + 2);
  }
};

// The same lines in every encoding a TXT novel comes in, with each kind of line end: characters,
// not bytes, fill the pages.
TEST_F(TxtPages, EveryEncodingPagesByCharacters) {
  const std::vector<UString> lines = TwelveLines();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"gbk_crlf", EncodeCodePage(Join(lines, u"\r\n"), kCodePageGbk)},
      {"utf8_lf", TextToUtf8(Join(lines, u"\n"))},
      {"utf8_mark_cr", "\xEF\xBB\xBF" + TextToUtf8(Join(lines, u"\r"))},
      {"utf16le_crlf", Utf16(Join(lines, u"\r\n"), false)},
      {"utf16be_lf", Utf16(Join(lines, u"\n"), true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".txt", c.bytes);
    const TxtPage first = Read(path, 1);
    EXPECT_EQ(first.pageCount, 3);
    EXPECT_EQ(Shape(path), "5000|3|12 0|5|10|12");
    EXPECT_EQ(first.text, PageOf(lines, 0, 5));
    EXPECT_EQ(Read(path, 2).text, PageOf(lines, 5, 10));
    EXPECT_EQ(Read(path, 3).text, PageOf(lines, 10, 12));
  }
}

TEST_F(TxtPages, WhichPageANumberGives) {
  const std::vector<UString> lines = TwelveLines();
  const std::string path = Write("novel.txt", TextToUtf8(Join(lines, u"\r\n")));
  const UString pages[] = {PageOf(lines, 0, 5), PageOf(lines, 5, 10), PageOf(lines, 10, 12)};
  struct Case {
    int64_t page;
    PagePast past;
    int expected;  // 1-based
  } cases[] = {
      {0, PagePast::kFirstPage, 1}, {1, PagePast::kFirstPage, 1}, {-4, PagePast::kFirstPage, 1},
      {2, PagePast::kFirstPage, 2}, {3, PagePast::kFirstPage, 3}, {9, PagePast::kFirstPage, 1},
      {0, PagePast::kLastPage, 1},  {1, PagePast::kLastPage, 1},  {3, PagePast::kLastPage, 3},
      {9, PagePast::kLastPage, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + (c.past == PagePast::kLastPage ? " last" : " first"));
    EXPECT_EQ(Read(path, c.page, c.past).text, pages[c.expected - 1]);
  }
}

// Blank lines count in the line numbers but never in a page's size or text; leading blanks of
// a line stay; a file without a full page is one page.
TEST_F(TxtPages, BlankLinesAndShortFiles) {
  const UString a = Line("a", 3000), b = u"  " + Line("b", 2998), c = Line("c", 10);
  const std::string path =
      Write("blank.txt", TextToUtf8(a + u"\r\n\r\n \t\r\n" + b + u"\n" + c + u"\r\n\r\n"));
  const TxtPage first = Read(path, 1);
  EXPECT_EQ(Shape(path), "5000|2|6 0|4|6");
  EXPECT_EQ(first.text, a + u"\r\n" + b + u"\r\n");
  EXPECT_EQ(Read(path, 2).text, c + u"\r\n");
  EXPECT_EQ(Read(path, 5, PagePast::kLastPage).text, c + u"\r\n");

  const std::string shortFile = Write("short.txt", "one\r\n\r\ntwo");
  EXPECT_EQ(Read(shortFile, 4).text, u"one\r\ntwo\r\n");
  EXPECT_EQ(Shape(shortFile), "5000|1|3 0|3");
  const std::string empty = Write("empty.txt", "");
  const TxtPage none = Read(empty, 1, PagePast::kLastPage);
  EXPECT_EQ(none.pageCount, 0);
  EXPECT_EQ(none.text, u"");
  EXPECT_EQ(Shape(empty), "5000|0|0 0");
}

TEST_F(TxtPages, TheIndexIsRebuiltOnlyWhenContentOrPageSizeChanges) {
  TxtPageIndex& index = TxtPageIndex::Instance();
  const std::vector<UString> lines = TwelveLines();
  const std::string path = Write("changing.txt", TextToUtf8(Join(lines, u"\r\n")));
  const size_t before = index.BuildCount();
  Read(path, 1);
  Read(path, 2);
  EXPECT_EQ(index.BuildCount(), before + 1);
  const std::string digest = TextToUtf8(index.EntryText(Utf8ToText(path)));

  // Written again with the same bytes: the digest is checked, nothing is rebuilt.
  Write("changing.txt", TextToUtf8(Join(lines, u"\r\n")));
  Read(path, 3);
  EXPECT_EQ(index.BuildCount(), before + 1);

  // Other bytes of the same length, at once: found by the digest.
  std::vector<UString> changed = lines;
  changed[5][0] = u'X';
  Write("changing.txt", TextToUtf8(Join(changed, u"\r\n")));
  EXPECT_EQ(Read(path, 2).text, PageOf(changed, 5, 10));
  EXPECT_EQ(index.BuildCount(), before + 2);
  EXPECT_NE(TextToUtf8(index.EntryText(Utf8ToText(path))), digest);

  const TxtPage small = Read(path, 1, PagePast::kFirstPage, 2500);
  EXPECT_EQ(small.pageCount, 4);
  EXPECT_EQ(Shape(path), "2500|4|12 0|3|6|9|12");
  EXPECT_EQ(index.BuildCount(), before + 3);
}

TEST_F(TxtPages, AFileThatCannotBeReadIsAnError) {
  TxtPage result;
  UString error;
  EXPECT_FALSE(TxtPageIndex::Instance().Read(Utf8ToText(File("missing.txt")), 1,
                                             PagePast::kFirstPage, 5000, result, error));
  EXPECT_NE(TextToUtf8(error).find("Cannot open file"), std::string::npos);
  EXPECT_FALSE(TxtPageIndex::Instance().Read(Utf8ToText(dir_.string()), 1, PagePast::kFirstPage,
                                             5000, result, error));
}

// Pages as the plain rule makes them from the whole decoded text: the first line of each page
// after the first, and each page's text.
struct Reference {
  std::string shape;
  std::vector<UString> pages;
};

Reference PagesOf(UStringView text, int32_t perSize) {
  const std::vector<UString> lines = SplitLines(text);
  auto blank = [](const UString& line) {
    return line.find_first_not_of(u" \t\r\n\v\f") == UString::npos;
  };
  std::vector<size_t> starts{0};
  int64_t sum = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!blank(lines[i])) sum += static_cast<int64_t>(lines[i].size());
    if (sum >= perSize) starts.push_back(i + 1), sum = 0;
  }
  if (sum > 0) starts.push_back(lines.size());
  Reference r;
  r.shape = std::to_string(perSize) + "|" + std::to_string(starts.size() - 1) + "|" +
            std::to_string(lines.size()) + " 0";
  for (size_t k = 1; k < starts.size(); ++k) {
    r.shape += "|" + std::to_string(starts[k]);
    UString page;
    for (size_t i = starts[k - 1]; i < starts[k]; ++i)
      if (!blank(lines[i])) page += lines[i] + u"\r\n";
    r.pages.push_back(page);
  }
  return r;
}

// Lines of 0 to 400 characters (a tenth of them blank), about `units` characters in all.
UString Novel(size_t units, unsigned seed) {
  UString text;
  unsigned state = seed;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  while (text.size() < units) {
    const unsigned length = next() % 400;
    if (next() % 10 == 0) {
      text += u"  ";
    } else {
      for (unsigned i = 0; i < length; ++i)
        text += static_cast<char16_t>(i % 50 == 49 ? u' ' : 0x4E00 + next() % 2000);
    }
    text += u"\r\n";
  }
  return text;
}

UString WithEnds(UStringView crlfText, UStringView end) {
  UString text;
  for (const UString& line : SplitLines(crlfText))
    text += line + UString(end);
  return text;
}

// Files of several blocks: runs of whole lines cut where the blocks end must page exactly as
// the whole text does, also for a line longer than a block, for CR alone, and for a file that
// looks like UTF-8 for its first megabytes and is not.
TEST_F(TxtPages, LargeFilesPageAsTheWholeText) {
  const UString novel = Novel(1'200'000, 3);
  const UString longLine(1'500'000, u'\u5b57');
  struct Case {
    const char* name;
    std::string bytes;
    UString text;  // as the whole file reads
  };
  std::vector<Case> cases;
  cases.push_back({"gbk_crlf", EncodeCodePage(novel, kCodePageGbk), novel});
  const UString crOnly = WithEnds(novel, u"\r");
  cases.push_back({"utf16le_cr", Utf16(crOnly, false), crOnly});
  const UString withLong = novel.substr(0, 600'000) + u"\n" + longLine + u"\n" + novel;
  cases.push_back({"utf8_mark_long_line", "\xEF\xBB\xBF" + TextToUtf8(withLong), withLong});
  // Valid UTF-8 for 3 MB, then one line in GBK: the whole file is read in the code page.
  const std::string mixed = TextToUtf8(novel) + EncodeCodePage(u"\u4e2d\u6587\r\n", kCodePageGbk);
  cases.push_back({"utf8_then_gbk", mixed, AnsiToText(mixed)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".txt", c.bytes);
    const Reference expected = PagesOf(c.text, 5000);
    const TxtPage first = Read(path, 1);
    EXPECT_EQ(Shape(path), expected.shape);
    ASSERT_EQ(first.pageCount, static_cast<int32_t>(expected.pages.size()));
    for (size_t page :
         {size_t{1}, expected.pages.size() / 2, expected.pages.size() - 1, expected.pages.size()})
      EXPECT_EQ(Read(path, static_cast<int64_t>(page)).text, expected.pages[page - 1]) << page;
  }
}

// Runs `work(thread)` on eight threads that start together.
void OnEightThreads(const std::function<void(int)>& work) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads)
        std::this_thread::yield();
      work(t);
    });
  }
  for (auto& thread : threads)
    thread.join();
}

// Threads start together on files nobody has read: each file is indexed once and every page is
// right; then threads that ask for two page sizes rebuild one file's index under each other.
TEST_F(TxtPages, ConcurrentReadersShareTheIndex) {
  TxtPageIndex& index = TxtPageIndex::Instance();
  const std::vector<UString> lines = TwelveLines();
  const std::string gbk = Write("c_gbk.txt", EncodeCodePage(Join(lines, u"\r\n"), kCodePageGbk));
  const std::string wide = Write("c_utf16.txt", Utf16(Join(lines, u"\n"), false));
  const UString pages[] = {PageOf(lines, 0, 5), PageOf(lines, 5, 10), PageOf(lines, 10, 12)};
  constexpr int kReads = 60;
  std::atomic<int> wrong{0};

  const size_t before = index.BuildCount();
  OnEightThreads([&](int t) {
    for (int i = 0; i < kReads; ++i) {
      const int page = (t + i) % 3 + 1;
      TxtPage result;
      UString error;
      if (!index.Read(Utf8ToText(t % 2 ? gbk : wide), page, PagePast::kFirstPage, 5000, result,
                      error) ||
          result.text != pages[page - 1] || result.pageCount != 3)
        ++wrong;
    }
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(index.BuildCount(), before + 2);

  // Page size 2500 gives four pages of three lines.
  OnEightThreads([&](int t) {
    for (int i = 0; i < kReads; ++i) {
      const int page = (t + i) % 3 + 1;
      const int32_t perSize = (t + i) % 2 ? 5000 : 2500;
      TxtPage result;
      UString error;
      const bool read =
          index.Read(Utf8ToText(gbk), page, PagePast::kFirstPage, perSize, result, error);
      const bool right =
          perSize == 5000
              ? result.pageCount == 3 && result.text == pages[page - 1]
              : result.pageCount == 4 && result.text == PageOf(lines, 3 * (page - 1), 3 * page);
      if (!read || !right) ++wrong;
    }
  });
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace bv
