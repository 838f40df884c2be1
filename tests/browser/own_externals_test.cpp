/*
 * Checks the page externals. ExternalNames maps names to dispatch ids ignoring case, with its own
 * names answering before added ones. MatchCall calls a page function once per match, passing the
 * named groups. InvokeOwnExternal handles the timestamp and sleep ids. RecordingHost stands in for
 * the page by storing each call and the last sleep time.
 */
#include "browser/own_externals.h"

#include <gtest/gtest.h>

#include "browser/external_names.h"

namespace bv {
namespace {

struct RecordingHost : PageHost {
  std::vector<std::pair<UString, std::vector<UString>>> calls;
  int slept = -1;
  void CallPageFunction(const UString& name, std::vector<UString> args) override {
    calls.emplace_back(name, std::move(args));
  }
  void Sleep(int ms) override { slept = ms; }
};

TEST(ExternalNames, LookupIgnoresCaseAndOwnNamesComeFirst) {
  ExternalNames names;
  names.AddNames({u"ver", u"close", u"Hash"});
  // Case is ignored for the own names as well: URLENCODE finds id 0.
  EXPECT_EQ(names.DispatchId(u"URLENCODE"), 0);
  EXPECT_EQ(names.DispatchId(u"hash"), 10);
  EXPECT_EQ(names.DispatchId(u"VER"), 11);
  EXPECT_EQ(names.DispatchId(u"close"), 12);
  EXPECT_EQ(names.DispatchId(u"nosuch"), -1);
  EXPECT_EQ(names.Name(13), u"Hash");  // kept, though the own "hash" answers first
  EXPECT_EQ(names.Name(99), u"");
}

TEST(OwnExternals, MatchCallCallsThePageOncePerMatchWithNamedGroups) {
  RecordingHost host;
  EXPECT_TRUE(MatchCall(host, u"f", u"a,b", u"x1y2x3", u"(?<a>x)(?<b>\\d)"));
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].first, u"f");
  // One argument per listed name, in list order, followed by a trailing empty text.
  EXPECT_EQ(host.calls[0].second, (std::vector<UString>{u"x", u"1", u""}));
  EXPECT_EQ(host.calls[1].second, (std::vector<UString>{u"x", u"3", u""}));

  // A name that is no group gives an empty text; no match and a broken expression call nothing.
  host.calls.clear();
  // The match ignores case: x matches X1, and the argument keeps the case of the input.
  EXPECT_TRUE(MatchCall(host, u"f", u"a,zz", u"X1", u"(?<a>x)\\d"));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].second, (std::vector<UString>{u"X", u"", u""}));
  host.calls.clear();
  EXPECT_FALSE(MatchCall(host, u"f", u"a", u"yyy", u"(?<a>x)"));
  EXPECT_FALSE(MatchCall(host, u"f", u"a", u"x", u"(?<a>x"));
  EXPECT_TRUE(host.calls.empty());
}

TEST(OwnExternals, TimestampZoneAppliesOnlyWithTwoArguments) {
  RecordingHost host;
  auto stamp = [&](std::vector<PageValue> args) {
    return InvokeOwnExternal(9, args, host).AsInteger();
  };
  const std::int64_t base = LocalTimestamp(0);
  // With fewer than two arguments the expectation is eight hours below LocalTimestamp(0). With two
  // arguments the first one, even as text, adds that many hours, and a Null second argument
  // changes nothing.
  EXPECT_NEAR(stamp({}), base - 8 * 3600, 1);
  EXPECT_NEAR(stamp({PageValue::Integer(0)}), base - 8 * 3600, 1);
  EXPECT_NEAR(stamp({PageValue::Integer(0), PageValue::Integer(0)}), base, 1);
  EXPECT_NEAR(stamp({PageValue::Text(u"2"), PageValue::Null()}), base + 2 * 3600, 1);
}

TEST(OwnExternals, SleepAndOutOfRangeIds) {
  RecordingHost host;
  // Id 7 sleeps for the argument's value, read from text, and returns undefined.
  EXPECT_TRUE(InvokeOwnExternal(7, {PageValue::Text(u"25")}, host).IsUndefined());
  EXPECT_EQ(host.slept, 25);
  EXPECT_TRUE(InvokeOwnExternal(11, {}, host).IsUndefined());
  EXPECT_TRUE(InvokeOwnExternal(-1, {}, host).IsUndefined());
}

}  // namespace
}  // namespace bv
