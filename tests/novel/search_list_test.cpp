/*
 * Tests MatchSearch, which applies search-result templates to a stored results page and hands each
 * matched record to a callback as a TStringHash of field names to values, and
 * CompileSearchTemplate, which turns a template into a regular expression plus its field names in
 * order. Templates joined by "||" are alternatives. The Recorder copies every record it receives
 * and can end the search by its answer.
 */
#include "novel/search_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <vector>

#include "novel/fixture.h"

namespace bv {
namespace {

using ::testing::ElementsAre;
using testing::ReadFixture;

const MatchControl kNoPause{nullptr, false};
// The search page address that relative result addresses resolve against.
constexpr UStringView kSearchUrl = u"https://www.qzsw.example/search.php?q=x";

using Record = std::map<UString, UString>;

// Copies every delivered record; stops after `stopAfter` records when positive.
struct Recorder {
  std::vector<Record> records;
  const TStringHash* lastTable = nullptr;
  bool sameTableEachTime = true;
  int stopAfter = 0;

  SearchRecordCallback Callback() {
    return [this](TStringHash& table) {
      // sameTableEachTime turns false as soon as one call passes a different table object from the
      // call before.
      if (lastTable && lastTable != &table) sameTableEachTime = false;
      lastTable = &table;
      Record copy;
      table.Restart();
      while (table.Next())
        copy[table.CurrentKey()] = table.Items(table.CurrentKey());
      records.push_back(std::move(copy));
      // A true answer asks MatchSearch to stop; with stopAfter at 0 the answer is always false.
      return stopAfter > 0 && static_cast<int>(records.size()) >= stopAfter;
    };
  }
};

TEST(MatchSearch, OneRecordPerListItem) {
  Recorder recorder;
  const int delivered =
      MatchSearch(ReadFixture("search_results.html"), kSearchUrl,
                  u"<li><a href=(#地址)>(#书名)</a>[*]</li>", recorder.Callback(), kNoPause);
  // Three list items give three records, all delivered through one reused table object.
  EXPECT_EQ(delivered, 3);
  EXPECT_TRUE(recorder.sameTableEachTime);
  ASSERT_EQ(recorder.records.size(), 3u);
  // The address is made absolute, every other field plain text.
  EXPECT_EQ(recorder.records[0],
            (Record{{u"地址", u"https://www.qzsw.example/book/12/"}, {u"书名", u"星河旅人"}}));
  EXPECT_EQ(recorder.records[1],
            (Record{{u"地址", u"https://www.qzsw.example/book/34/"}, {u"书名", u"星河旅人外传"}}));
  // The third item's address keeps its http scheme, unlike the two resolved against the https
  // search page.
  EXPECT_EQ(recorder.records[2][u"地址"], u"http://www.qzsw.example/book/56/");
}

TEST(MatchSearch, FieldPatternsAndTheFirstMatchingAlternative) {
  Recorder recorder;
  // The first template matches nothing; the second cuts the author with its own pattern.
  const int delivered = MatchSearch(
      ReadFixture("search_results.html"), kSearchUrl,
      u"<tr><td>(#书名)</td></tr>||<li><a href=(#地址)>[*]</a> <span>(#作者,[^<]+)</span></li>",
      recorder.Callback(), kNoPause);
  EXPECT_EQ(delivered, 3);
  ASSERT_EQ(recorder.records.size(), 3u);
  EXPECT_EQ(recorder.records[2][u"作者"], u"木子");
  // The earlier template's field stays in the record, empty.
  EXPECT_EQ(recorder.records[2][u"书名"], u"");
}

TEST(MatchSearch, DescriptionFieldCrossesLinesAndUrlStaysAsWritten) {
  Recorder recorder;
  const int delivered =
      MatchSearch(ReadFixture("search_results.html"), kSearchUrl,
                  u"<h3><a href=\"(#url)\">(#书名)</a></h3>[+]<p class=\"intro\">(#简介)</p>",
                  recorder.Callback(), kNoPause);
  EXPECT_EQ(delivered, 1);
  ASSERT_EQ(recorder.records.size(), 1u);
  // A field named url keeps the address as written, unlike the 地址 field above.
  EXPECT_EQ(recorder.records[0][u"url"], u"/book/12/");
  // "[+]" crosses line breaks, so the description gathers text from more than one line.
  const UString description = recorder.records[0][u"简介"];
  EXPECT_NE(description.find(u"一艘飞船"), UString::npos);
  EXPECT_NE(description.find(u"一群迷途的旅人"), UString::npos);

  // "[*]" stays within a line: the same template with it finds nothing.
  Recorder oneLine;
  EXPECT_EQ(MatchSearch(ReadFixture("search_results.html"), kSearchUrl,
                        u"<h3><a href=\"(#url)\">(#书名)</a></h3>[*]<p class=\"intro\">",
                        oneLine.Callback(), kNoPause),
            0);
}

TEST(MatchSearch, CallbackStopsTheSearch) {
  Recorder recorder;
  // The callback answers true after the first record, so MatchSearch returns 1 rather than 3.
  recorder.stopAfter = 1;
  EXPECT_EQ(MatchSearch(ReadFixture("search_results.html"), kSearchUrl,
                        u"<li><a href=(#地址)>(#书名)</a>[*]</li>", recorder.Callback(), kNoPause),
            1);
}

TEST(MatchSearch, NothingToDeliver) {
  Recorder recorder;
  const UString html = ReadFixture("search_results.html");
  for (UStringView patterns :
       {u"", u"<li>[*]</li>", u"<table>(#书名)</table>", u"<li>(#书名,(unclosed)</li>"}) {
    EXPECT_EQ(MatchSearch(html, kSearchUrl, patterns, recorder.Callback(), kNoPause), 0)
        << TextToUtf8(patterns);
  }
  EXPECT_TRUE(recorder.records.empty());

  // A stop flag already set ends the search before any record is delivered.
  std::atomic<bool> stop{true};
  EXPECT_EQ(MatchSearch(html, kSearchUrl, u"<li><a href=(#地址)>", recorder.Callback(),
                        MatchControl{&stop, false}),
            0);
  EXPECT_TRUE(recorder.records.empty());
}

TEST(CompileSearchTemplate, FieldsBecomeGroupsInOrder) {
  UString expression;
  TArrStr names;
  ASSERT_TRUE(CompileSearchTemplate(u"<a href=(#地址)>(#书名)</a>[*](#作者,\\w+)[+](#desc)",
                                    expression, names));
  // 地址 becomes a group without spaces, quotes or angle brackets, a plain field a lazy (.*?), a
  // field with its own pattern that pattern as a group, "[*]" .*? and "[+]" [\s\S]*?; the field
  // after "[+]" becomes ([\s\S]*?), not (.*?).
  EXPECT_EQ(expression, u"<a href=([^ \"'><]*?)>(.*?)</a>.*?(\\w+)[\\s\\S]*?([\\s\\S]*?)");
  EXPECT_THAT(names, ElementsAre(u"地址", u"书名", u"作者", u"desc"));
  // A template with no fields does not compile.
  EXPECT_FALSE(CompileSearchTemplate(u"<li>[*]</li>", expression, names));
}

}  // namespace
}  // namespace bv
