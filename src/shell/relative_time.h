// Times shown to people: "just now" style texts for the last day, a formatted date before that.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace bv::shell {

// A Unix time `ts` (0: now) as seen at `now`: "刚刚" (not in the past), N"秒前", N"分钟前",
// N"小时前" (minutes and hours rounded to the nearest, halves to even), or past a day the
// local date in `format`.
UString RelativeTime(UStringView format, int64_t ts, int64_t now);
// Local time in a date format of letters yyyy yy mm m dd d hh h nn n ss s (others as written).
UString FormatLocalTime(UStringView format, int64_t ts);

}  // namespace bv::shell
