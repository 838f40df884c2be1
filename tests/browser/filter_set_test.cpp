/*
 * Checks TFilterFiles over a temporary adfilter folder. FilterDecision goes through the .xml files
 * in lower-cased name order and returns the verdict of the first rule that decides, or nullopt.
 * Edits and removals take effect at the next call, and TakeChanged reports them once. RewriteHtml
 * applies the replace pairs of the rules whose domains and replaceurls fit the page address, and
 * reports a bad expression through its error text.
 */
#include "browser/filter_set.h"

#include <gtest/gtest.h>

#include "install_folder.h"
#include "text/codepage.h"

namespace bv {
namespace {

class FilterSetTest : public testing::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    std::filesystem::create_directories(home_ / "system/adfilter");
  }
  void Rules(const std::string& name, const std::string& text) {
    Write("system/adfilter/" + name, text);
  }
  TFilterFiles Set() const { return TFilterFiles(SystemText() + u"adfilter"); }
};

TEST_F(FilterSetTest, FirstDecidingRuleWins) {
  // Files by lower-cased name: A.xml before b.xml.
  Rules("b.xml",
        "<filter><domain>site.com</domain><includeurls>/ads/</includeurls></filter>"
        "<filter><domain>*</domain><includeurls>tracker</includeurls></filter>");
  Rules("A.xml",
        "<filter><domain>site.com</domain><excludeurls>/ads/keep</excludeurls>"
        "<includeurls>/pop/</includeurls></filter>"
        "<filter><includeurls>everything</includeurls></filter>"
        "<filter><domain>site.com</domain><excludeurls>/pop/</excludeurls></filter>");
  // A catch-all rule in a .txt file; the nullopt cases below show it is never read.
  Rules("notes.txt", "<filter><domain>*</domain><includeurls>*</includeurls></filter>");
  TFilterFiles set = Set();
  struct Case {
    const char16_t* url;
    std::optional<bool> expected;
  };
  // bv: addresses are decided true even though no rule here names them.
  const Case cases[] = {
      {u"bv:/view/index.htm", true},
      {u"http://site.com/ads/x.js", true},
      {u"http://site.com/ads/keep.js", false},   // the exclusion of an earlier rule
      {u"http://site.com/pop/ads/keep", false},  // exclusion before inclusion in one rule
      {u"http://site.com/pop/x", true},
      {u"http://other.com/ads/x.js", std::nullopt},
      {u"http://other.com/tracker.js", true},
      {u"http://other.com/everything", std::nullopt},  // a rule without domains never applies
      {u"http://SITE.com/ADS/x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.FilterDecision(c.url), c.expected) << TextToUtf8(c.url);
  }
}

TEST_F(FilterSetTest, EditedAndRemovedFilesTakeEffectAtTheNextDecision) {
  Rules("a.xml", "<filter><domain>*</domain><includeurls>one</includeurls></filter>");
  TFilterFiles set = Set();
  // Building the set counts as a change. TakeChanged clears it, so it stays false until a file
  // changes.
  EXPECT_TRUE(set.TakeChanged());
  EXPECT_EQ(set.FilterDecision(u"http://x/one"), true);
  EXPECT_FALSE(set.TakeChanged());
  Rules("a.xml", "<filter><domain>*</domain><includeurls>two</includeurls></filter>");
  // No reload is requested: the decision itself picks up the edited file.
  EXPECT_EQ(set.FilterDecision(u"http://x/one"), std::nullopt);
  EXPECT_EQ(set.FilterDecision(u"http://x/two"), true);
  EXPECT_TRUE(set.TakeChanged());
  std::filesystem::remove(home_ / "system/adfilter/a.xml");
  // The removed file's rules are dropped here, whereas a single TFilterFile keeps its last rules
  // when its file is gone.
  EXPECT_EQ(set.FilterDecision(u"http://x/two"), std::nullopt);
  EXPECT_TRUE(set.TakeChanged());
}

TEST_F(FilterSetTest, RewriteUsesTheRulesThatApplyToTheDocument) {
  Rules("a.xml",
        // Blocks only: no replacements, which must not shift the pairs of the other rules.
        "<filter><domain>*</domain><includeurls>ads</includeurls></filter>"
        "<filter><domain>novel.com</domain><excludeurls>/raw/</excludeurls>"
        "<replaceurls>/book/</replaceurls>\n"
        "<replaces>\n<div class=\"ad\">(*)</div>\n\n广告\\d+\n[AD]\n</replaces></filter>"
        "<filter><domain>novel.com</domain><replaces>\nfooter\nFOOT\n</replaces></filter>");
  TFilterFiles set = Set();
  const UString page = u"<p>正文😀</p><div class=\"ad\">buy</div>广告12<i>footer</i>";
  // The first novel.com rule's first pair removes the ad div, since its replacement line is empty,
  // and its second pair turns 广告12 into [AD]. The footer pair comes from the other novel.com rule.
  EXPECT_EQ(set.RewriteHtml(u"http://novel.com/book/1.html", page), u"<p>正文😀</p>[AD]<i>FOOT</i>");
  // Not a /book/ page: only the rule whose replaceurls is empty (every URL) applies.
  EXPECT_EQ(set.RewriteHtml(u"http://novel.com/list.html", page),
            u"<p>正文😀</p><div class=\"ad\">buy</div>广告12<i>FOOT</i>");
  // /raw/ is in the first rule's excludeurls, so only the footer rule applies here.
  EXPECT_EQ(set.RewriteHtml(u"http://novel.com/raw/book/1", page),
            u"<p>正文😀</p><div class=\"ad\">buy</div>广告12<i>FOOT</i>");
  EXPECT_EQ(set.RewriteHtml(u"http://other.com/book/1", page), page);
  EXPECT_EQ(set.RewriteHtml(u"http://novel.com/book/1", u"foo"), u"foo");  // 3 characters
}

TEST_F(FilterSetTest, ABadExpressionLeavesThePageAndSaysWhy) {
  Rules("a.xml", "<filter><domain>*</domain><replaces>\n(reg)a(b\nx\n</replaces></filter>");
  TFilterFiles set = Set();
  UString error;
  // The pattern has an unclosed group and cannot compile, so the page comes back as given and
  // error starts with a fixed message.
  EXPECT_EQ(set.RewriteHtml(u"http://x/", u"aab(b", &error), u"aab(b");
  EXPECT_EQ(error.rfind(u"check it regex:", 0), 0u) << TextToUtf8(error);
}

}  // namespace
}  // namespace bv
