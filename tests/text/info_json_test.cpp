#include "text/info_json.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace bv {
namespace {

using Entries = std::vector<std::pair<UString, UString>>;

Entries Read(UStringView json) {
  TInfo info;
  Json2Info(json, info);
  Entries entries;
  info.ForEachItem([&](const UString& k, const UString& v) { entries.emplace_back(k, v); });
  return entries;
}

TEST(InfoJson, WritesKeysBareAndValuesEscaped) {
  TInfo info;
  EXPECT_EQ(Info2Json(info), u"{}");
  info.SetItem(u"a", u"1\r\n\"q\"\\");
  EXPECT_EQ(Info2Json(info), u"{a:\"1\\r\\n\\\"q\\\"\\\\\"}");
}

TEST(InfoJson, ReadsQuotedBareAndSpacedEntries) {
  struct Case {
    const char16_t* json;
    Entries expected;
  } cases[] = {
      {u"{a:\"1\",'b':'2',\"c\":3}", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}}},
      {u"  { \"a\" : \"x, y\" , \"b\" : 12345678901234567890123 }  ",
       {{u"a", u"x, y"}, {u"b", u"12345678901234567890123"}}},
      {u"{a:\"say \\\"hi\\\"\",b:'it\\'s',c:\"\\/\\N\"}",
       {{u"a", u"say \"hi\""}, {u"b", u"it's"}, {u"c", u"/\n"}}},
      // An escaped backslash before n stays a backslash and an n.
      {u"{a:\"\\\\n\"}", {{u"a", u"\\n"}}},
      // Nested text is read flat, never recursively; an unclosed quote runs to the end.
      {u"{a:{b:1,c:2}}", {{u"a", u"{b:1"}, {u"c", u"2"}}},
      {u"{a:\"open", {{u"a", u"open"}}},
      {u"[1,2]", {}},
      {u"{no colon}", {}},
      {u"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Read(c.json), c.expected) << TextToUtf8(c.json);
}

TEST(InfoJson, RoundTripKeepsEveryCharacter) {
  TInfo info;
  info.SetItem(u"k", u"\\n \\\" \r\n ' , } { : \\");
  info.SetItem(u"\u4e2d", UString(1, u'\xd800'));  // a lone surrogate stays as it is
  TInfo back;
  Json2Info(Info2Json(info), back);
  EXPECT_EQ(back.Items(u"k"), info.Items(u"k"));
  EXPECT_EQ(back.Items(u"\u4e2d"), info.Items(u"\u4e2d"));
}

}  // namespace
}  // namespace bv
