// The texts of a burst: each names its index and fills the block with a letter chosen by the
// index, so a reader that saw half of one message and half of another notices.
#pragma once

#include <string>

#include "base/ustring.h"

namespace bv::ipc::testing {

inline UString BurstText(int index) {
  UString text = AsciiToText(std::to_string(index) + ":");
  text.append(4000 + index % 1000, static_cast<char16_t>(u'a' + index % 26));
  return text;
}

// The index of a well-formed burst text, else -1.
inline int BurstIndex(const UString& text) {
  const size_t colon = text.find(u':');
  if (colon == UString::npos || colon == 0) return -1;
  int index = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    index = index * 10 + (text[i] - u'0');
  }
  return text == BurstText(index) ? index : -1;
}

}  // namespace bv::ipc::testing
