// Where pdrawtext puts a text on a picture: "H,V" with H "left", "center", "right" or a number
// and V "top", "middle", "bottom" or a number, each with an optional "+n" or "-n" offset (the
// words found ignoring case, so "bottom-2" is two pixels above the bottom line).
#pragma once

#include "text/ustring.h"

namespace bv {

struct TextOrigin {
  int x = 0;
  int y = 0;
};

// The top-left corner of a text of textWidth x textHeight pixels on a picture of width x height.
// Text without "," puts the text at (0, 0).
TextOrigin PlaceText(UStringView alignOrXY, int width, int height, int textWidth, int textHeight);

}  // namespace bv
