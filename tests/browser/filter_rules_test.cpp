#include "browser/filter_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "install_folder.h"

namespace bv {
namespace {

using List = std::vector<UString>;

TEST(ParseFilterRules, ReadsEachTagOfABlock) {
  const auto rules = ParseFilterRules(
      u"junk before\r\n<filter>\r\n<domain> host-a;*host-b </domain>\r\n"
      u"<excludeurls>/keep/\r\n*.css</excludeurls>\r\n"
      u"<includeurls>\r\nads.js\r\n*/banner/*\r\n</includeurls>\r\n"
      u"<replaceurls>*/book/*</replaceurls>\r\n"
      u"<replaces>\r\np1\r\nr1\np2\r\n</replaces>\r\n</filter>");
  ASSERT_EQ(rules.size(), 1u);
  const TFilterItem& rule = rules[0];
  EXPECT_EQ(rule.Domains, (List{u"host-a", u"(*)host-b"}));
  EXPECT_EQ(rule.ExcludeUrls, (List{u"/keep/", u"(*).css"}));
  EXPECT_EQ(rule.IncludeUrls, (List{u"ads.js", u"(*)/banner/(*)"}));
  EXPECT_EQ(rule.ReplaceUrls, (List{u"(*)/book/(*)"}));
  EXPECT_EQ(rule.Replaces, u"p1||r1||p2");
}

TEST(ParseFilterRules, MissingTagsAndDefaults) {
  const auto rules = ParseFilterRules(
      u"<filter><domain>*</domain><includeurls>*</includeurls></filter>"
      u"<filter><replaceurls></replaceurls><domain>a;b</domain><domain>c</domain></filter>");
  ASSERT_EQ(rules.size(), 2u);
  // A lone "*" stays itself in the domain list and becomes a pattern elsewhere.
  EXPECT_EQ(rules[0].Domains, List{u"*"});
  EXPECT_EQ(rules[0].IncludeUrls, List{u"(*)"});
  EXPECT_EQ(rules[0].ExcludeUrls, List{u""});
  EXPECT_EQ(rules[0].ReplaceUrls, List{u"*"});
  EXPECT_EQ(rules[0].Replaces, u"");
  // Empty replaceurls means every URL; a second domain tag is ignored.
  EXPECT_EQ(rules[1].ReplaceUrls, List{u"*"});
  EXPECT_EQ(rules[1].Domains, (List{u"a", u"b"}));
}

TEST(ParseFilterRules, BlocksAreFoundOnlyAfterALowerCaseOpeningTag) {
  EXPECT_TRUE(ParseFilterRules(u"<FILTER><domain>a</domain></FILTER>").empty());
  // Once one lower-case tag is there, the blocks themselves are matched ignoring case.
  EXPECT_EQ(ParseFilterRules(u"<FILTER><domain>a</domain></FILTER><filter><domain>b</domain>"
                             u"</filter>")
                .size(),
            2u);
  // An empty block ends the search.
  EXPECT_TRUE(ParseFilterRules(u"<filter></filter><filter><domain>a</domain></filter>").empty());
  // Identical blocks are removed together and give one rule.
  EXPECT_EQ(ParseFilterRules(u"<filter><domain>a</domain></filter><filter><domain>a</domain>"
                             u"</filter>")
                .size(),
            1u);
}

TEST(UrlInList, Table) {
  struct Case {
    List list;
    const char16_t* url;
    bool expected;
  };
  const Case cases[] = {
      {{u""}, u"http://a.com/", false},
      {{u"*"}, u"http://a.com/", true},
      {{u"", u"*"}, u"http://a.com/", true},
      {{u"(*)"}, u"http://a.com/", true},
      {{u"A.COM"}, u"http://a.com/x", true},
      {{u"b.com", u"", u"a.com"}, u"http://a.com/x", true},
      {{u"b.com"}, u"http://a.com/x", false},
      {{u"(*)host-b"}, u"http://www.host-b.net/", true},
      {{u"(*)host-b"}, u"host-b.net", false},  // the capture before it is empty
      {{u"(*)/ads/(*).js"}, u"http://a.com/ads/x.JS", true},
      {{u"(*)/ads/(*).js"}, u"http://a.com/ads/x.css", false},
      {{u"host(*)"}, u"http://host", false},   // a final hole needs text after it
      {{u" a.com"}, u"http://a.com/", false},  // entries are not trimmed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlInList(c.list, c.url), c.expected) << TextToUtf8(c.url);
  }
}

class FilterFileTest : public testing::InstallFolder {};

TEST_F(FilterFileTest, ReadsAgainOnlyWhenTheFileChanges) {
  const auto path = Write("system/adfilter/a.xml", "<filter><domain>one</domain></filter>");
  const UString name = Utf8ToText(path.string());
  TFilterFile file;
  ASSERT_TRUE(file.LoadRules(name));
  EXPECT_EQ(file.FileName(), name);
  EXPECT_EQ(file.Rules().at(0).Domains, List{u"one"});
  EXPECT_FALSE(file.LoadRules(name));  // untouched: read once

  // Re-saved at once with new content: seen although the second has not changed.
  Write("system/adfilter/a.xml", "<filter><domain>two</domain></filter>");
  EXPECT_TRUE(file.LoadRules(name));
  EXPECT_EQ(file.Rules().at(0).Domains, List{u"two"});

  // Gone: the rules stay as they were.
  std::filesystem::remove(path);
  EXPECT_FALSE(file.LoadRules(name));
  EXPECT_EQ(file.Rules().size(), 1u);
}

TEST_F(FilterFileTest, DecodesByByteOrderMarkElseUtf8) {
  // UTF-16 LE with a mark: "<filter><domain>中</domain></filter>".
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : UString(u"<filter><domain>中</domain></filter>")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  const auto wide = Write("w.xml", utf16);
  const auto utf8 =
      Write("u.xml", "<filter><domain>\xE4\xB8\xAD\xF0\x9F\x98\x80</domain></filter>");
  TFilterFile a, b;
  a.LoadRules(Utf8ToText(wide.string()));
  b.LoadRules(Utf8ToText(utf8.string()));
  EXPECT_EQ(a.Rules().at(0).Domains, List{u"中"});
  // Characters outside the system code page survive the reading.
  EXPECT_EQ(b.Rules().at(0).Domains, List{u"中😀"});
}

}  // namespace
}  // namespace bv
