/*
 * Turns an "H,V" placement into the top-left corner of a text. Each half is a keyword measured
 * against the picture and text sizes, or a plain integer, plus an optional signed offset.
 * PlaceText combines IntegerOf, OffsetOf and Clamp, adding in 64 bits and clamping into int range
 * at the end.
 */
#include "script/text_placement.h"

#include <cmath>
#include <cstdint>

#include "text/text_case.h"
#include "text/url_common.h"

namespace bv {

namespace {

// The whole text as a decimal integer (an optional sign, blanks around it), else 0.
int IntegerOf(UStringView text) {
  const UString t = TrimText(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  if (i == t.size()) return 0;
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    // Any character other than a digit after the sign gives 0 for the whole text.
    if (t[i] < u'0' || t[i] > u'9') return 0;
    value = value * 10 + (t[i] - u'0');
    // Values above INT32_MAX give 0 instead of overflowing, so the lowest result is -2147483647.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

// The offset written after the first "+" (added) or else the first "-" (taken away).
int64_t OffsetOf(const UString& part) {
  // A "+" is looked for first. In "center-3+2" the offset is +2.
  const size_t plus = part.find(u'+');
  if (plus != UString::npos) return IntegerOf(UStringView(part).substr(plus + 1));
  const size_t minus = part.find(u'-');
  if (minus != UString::npos)
    return -static_cast<int64_t>(IntegerOf(UStringView(part).substr(minus + 1)));
  return 0;
}

int Clamp(int64_t v) {
  return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

TextOrigin PlaceText(UStringView alignOrXY, int width, int height, int textWidth, int textHeight) {
  TextOrigin origin;
  const size_t comma = alignOrXY.find(u',');
  if (comma == UStringView::npos) return origin;
  const UString h = TrimText(alignOrXY.substr(0, comma));
  const UString v = TrimText(alignOrXY.substr(comma + 1));
  int64_t x = 0;
  // PosText > 0 means the word occurs anywhere in the half. For example, width 101 and text width
  // 30 give 71 for "right" and lround(35.5) = 36 for "center".
  if (PosText(u"right", h) > 0) {
    x = int64_t{width} - textWidth;
  } else if (PosText(u"center", h) > 0) {
    x = std::lround((double(width) - textWidth) / 2);
  } else {
    x = IntegerOf(h);
  }
  int64_t y = 0;
  if (PosText(u"bottom", v) > 0) {
    y = int64_t{height} - textHeight;
  } else if (PosText(u"middle", v) > 0) {
    y = std::lround((double(height) - textHeight) / 2);
  } else {
    y = IntegerOf(v);
  }
  // The offset is added in 64 bits and clamped only afterwards, so sums near the int limits
  // saturate instead of wrapping.
  origin.x = Clamp(x + OffsetOf(h));
  origin.y = Clamp(y + OffsetOf(v));
  return origin;
}

}  // namespace bv
