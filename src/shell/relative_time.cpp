/*
 * Formats Unix times for display. FormatLocalTime expands runs of letters in a date format with
 * local time fields. RelativeTime chooses between a count of seconds, minutes or hours and that
 * formatted date, by how far back the time lies.
 */
#include "shell/relative_time.h"

#include <cmath>
#include <ctime>
#include <string>

#include "base/ascii_text.h"
#include "base/utf8.h"

namespace bv::shell {

namespace {

UString Number(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  // Pads with zeros up to the width and never cuts digits: 7 at width 2 gives "07", and 2024 at
  // width 2 stays "2024".
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return Utf8ToText(digits);
}

int64_t RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode.
  return static_cast<int64_t>(std::nearbyint(value));  // the default mode rounds halves to even
}

}  // namespace

UString FormatLocalTime(UStringView format, int64_t ts) {
  const std::time_t time = static_cast<std::time_t>(ts);
  std::tm t{};
  localtime_r(&time, &t);
  struct Field {
    char16_t letter;
    int64_t value;
  };
  const Field fields[] = {{u'y', t.tm_year + 1900}, {u'm', t.tm_mon + 1}, {u'd', t.tm_mday},
                          {u'h', t.tm_hour},        {u'n', t.tm_min},     {u's', t.tm_sec}};
  UString out;
  for (size_t i = 0; i < format.size();) {
    const char16_t letter = AsciiLowerChar(format[i]);
    // Runs are counted without regard to case, so "YYyy" is one run of four.
    size_t run = 1;
    while (i + run < format.size() && AsciiLowerChar(format[i + run]) == letter)
      ++run;
    const Field* field = nullptr;
    for (const Field& f : fields)
      if (f.letter == letter) field = &f;
    if (!field) {
      out.push_back(format[i++]);
      continue;
    }
    int64_t value = field->value;
    // A year in a run shorter than four keeps two digits: 2024 with "yy" or "y" gives "24". Other
    // fields pad to at most two digits, so "m" gives "3" and "ddd" gives "05".
    if (letter == u'y' && run < 4) value %= 100;
    out += Number(value, letter == u'y' ? (run >= 4 ? 4 : 2) : std::min<size_t>(run, 2));
    i += run;
  }
  return out;
}

UString RelativeTime(UStringView format, int64_t ts, int64_t now) {
  if (ts == 0) ts = now;
  const int64_t diff = now - ts;
  // Exactly 86400 seconds still counts in hours and gives 24. A difference of 5400 gives 1.5,
  // rounded to 2, and 9000 gives 2.5, rounded to 2.
  if (diff > 86400) return FormatLocalTime(format, ts);
  if (diff > 3600) return Number(RoundHalfEven(diff / 3600.0), 1) + u"小时前";
  if (diff > 60) return Number(RoundHalfEven(diff / 60.0), 1) + u"分钟前";
  // A time in the future or at the same second as now.
  if (diff <= 0) return u"刚刚";
  return Number(diff, 1) + u"秒前";
}

}  // namespace bv::shell
