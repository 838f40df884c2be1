// Relative times and date formats.
#include "shell/relative_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace bv::shell {
namespace {

// Halves round to even. 90 seconds and 150 seconds both read as 2 minutes, 210 seconds as 4, and
// 5400 and 9000 seconds both as 2 hours.
TEST(RelativeTime, SecondsMinutesHoursThenDate) {
  const int64_t now = 1'700'000'000;
  struct Case {
    int64_t ago;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"刚刚"},         {-5, u"刚刚"},      {1, u"1秒前"},      {60, u"60秒前"},
      {61, u"1分钟前"},     {90, u"2分钟前"},   {150, u"2分钟前"},  {210, u"4分钟前"},
      {3600, u"60分钟前"},  {3601, u"1小时前"}, {5400, u"2小时前"}, {9000, u"2小时前"},
      {86400, u"24小时前"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelativeTime(u"yyyy", now - c.ago, now), c.text) << c.ago;
  // A zero timestamp also reads as "just now", however far it lies before now.
  EXPECT_EQ(RelativeTime(u"x", 0, now), u"刚刚");
}

TEST(RelativeTime, OlderThanADayIsALocalDate) {
  // Forcing TZ to UTC makes the local date fixed. The format tokens are yyyy, mm, dd, hh, nn and
  // ss, and their short forms yy, m, d and h.
  setenv("TZ", "UTC", 1);
  tzset();
  const int64_t ts = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(RelativeTime(u"yyyy-mm-dd hh:nn:ss", ts, ts + 86401), u"2023-11-14 22:13:20");
  EXPECT_EQ(FormatLocalTime(u"yy/m/d h时", ts), u"23/11/14 22时");
}

}  // namespace
}  // namespace bv::shell
