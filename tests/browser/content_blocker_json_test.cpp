/*
 * Checks ContentBlockerJson by parsing its JSON back with regular expressions and replaying the
 * rules the way a content blocker would. Each matching rule sets the verdict in turn, so a later
 * ignore-previous-rules entry undoes an earlier block. The main test compares this replayed
 * verdict with TFilterFiles::FilterDecision for a list of addresses. The second test checks that
 * expression entries go to skipped instead of the JSON.
 */
#include "browser/content_blocker_json.h"

#include <gtest/gtest.h>

#include <regex>

#include "browser/filter_set.h"
#include "install_folder.h"

namespace bv {
namespace {

struct BlockerRule {
  std::regex urlFilter;
  bool block;
};

// The rules as a content blocker reads them: later rules overrule earlier ones.
std::vector<BlockerRule> ReadBlocker(const std::string& json) {
  std::vector<BlockerRule> rules;
  // Matches one rule object in the exact compact layout the generator writes. Group 1 is the
  // escaped filter and group 2 is the action type.
  const std::regex row(
      R"re(\{"trigger":\{"url-filter":"((?:[^"\\]|\\.)*)"\},"action":\{"type":"([a-z-]+)"\}\})re");
  std::string rest = json;
  EXPECT_TRUE(rest.starts_with("[") && rest.ends_with("]"));
  for (std::sregex_iterator it(json.begin(), json.end(), row), end; it != end; ++it) {
    std::string filter;
    const std::string escaped = (*it)[1];
    // Drops each backslash and keeps the character after it, undoing the JSON string escaping
    // before the filter is compiled.
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '\\') ++i;
      filter += escaped[i];
    }
    // Filters are compiled ignoring case, so the upper-case address in the list is judged like its
    // lower-case form.
    rules.push_back(
        {std::regex(filter, std::regex::ECMAScript | std::regex::icase), (*it)[2] == "block"});
    EXPECT_TRUE((*it)[2] == "block" || (*it)[2] == "ignore-previous-rules");
  }
  return rules;
}

bool Blocked(const std::vector<BlockerRule>& rules, const std::string& url) {
  bool blocked = false;
  // A rule that does not match leaves the verdict as it was; with no match at all the address is
  // not blocked.
  for (const BlockerRule& rule : rules)
    if (std::regex_search(url, rule.urlFilter)) blocked = rule.block;
  return blocked;
}

class ContentBlockerTest : public testing::InstallFolder {};

TEST_F(ContentBlockerTest, BlocksWhatTheFilterDecisionTakesOver) {
  Write("system/adfilter/a.xml",
        "<filter><domain>site.com;*cdn.net</domain>\n"
        "<excludeurls>/ads/keep\n*.css</excludeurls>\n"
        "<includeurls>/ads/\npop*.js\nhttp://*/frame/*</includeurls></filter>\n"
        "<filter><domain>*</domain><includeurls>track.php?id=1\n[x]+\n中文广告</includeurls>"
        "</filter>\n"
        "<filter><domain>site.com</domain><excludeurls>/free/</excludeurls></filter>\n"
        "<filter><domain>site.com</domain><includeurls>*</includeurls></filter>");
  TFilterFiles set(SystemText() + u"adfilter");
  const ContentBlockerRules blocker = ContentBlockerJson(set.CurrentRules());
  EXPECT_TRUE(blocker.skipped.empty());
  const std::vector<BlockerRule> rules = ReadBlocker(blocker.json);
  // Every rule counted by the generator must have been parsed by the row expression, or the replay
  // would silently miss rules.
  ASSERT_EQ(static_cast<int>(rules.size()), blocker.ruleCount);

  const char* urls[] = {
      "http://site.com/ads/a.js",        "https://site.com/ads/keep.js",
      "http://site.com/ads/a.css",       "http://img.cdn.net/pop1.js",
      "http://img.cdn.net/pop.js",       "http://site.com/frame/1.htm",
      "http://other.com/track.php?id=1", "http://other.com/track.php?id=2",
      "http://other.com/[x]+",           "http://other.com/xx",
      "http://site.com/free/page",       "http://site.com/anything",
      "https://SITE.COM/ADS/B.JS",       "http://other.com/%E4%B8%AD%E6%96%87%E5%B9%BF%E5%91%8A",
      "bv:/site.com/ads/a.js",           "ftp://site.com/ads/a.js",
  };
  for (const char* url : urls) {
    const std::optional<bool> decision = set.FilterDecision(Utf8ToText(url));
    const bool webAddress = std::string_view(url).starts_with("http");
    // The blocker sees addresses percent-encoded; the decision the same address decoded.
    const UString decoded =
        std::string_view(url).ends_with("%8A") ? u"http://other.com/中文广告" : Utf8ToText(url);
    // Only http and https addresses may be blocked. bv: and ftp: addresses must pass even where
    // FilterDecision says true.
    const bool expected = webAddress && set.FilterDecision(decoded) == std::optional<bool>(true);
    EXPECT_EQ(Blocked(rules, url), expected) << url << " decision " << decision.value_or(false);
  }
}

TEST_F(ContentBlockerTest, ExpressionEntriesAreReportedNotTranslated) {
  std::vector<TFilterItem> rules(1);
  rules[0].Domains = {u"*"};
  rules[0].IncludeUrls = {u"/banner/(*)/ad", u"plain"};
  rules[0].ExcludeUrls = {u""};
  const ContentBlockerRules blocker = ContentBlockerJson(rules);
  EXPECT_EQ(blocker.skipped, std::vector<UString>{u"/banner/(*)/ad"});
  // The empty ExcludeUrls entry produces no rule, and the plain entry becomes a filter for http or
  // https with anything before it.
  EXPECT_EQ(blocker.json, R"([{"trigger":{"url-filter":"^https?://.*plain"},)"
                          R"("action":{"type":"block"}}])");
  EXPECT_EQ(ContentBlockerJson({}).json, "[]");
}

}  // namespace
}  // namespace bv
