// Walks the matches of one link or picture expression over a page, in document order.
#pragma once

#include <memory>

#include "base/ustring.h"
#include "text/regexp.h"

namespace bv {

class LinkScanner {
 public:
  // `expression` is compiled caseless and multi-line; it must be valid (the matchers' own).
  LinkScanner(UStringView expression, UStringView html);

  // The next match; false at the end (or when the engine fails on this page).
  bool Next();
  // A named group of the current match ("" when the expression has no such group).
  UString Group(UStringView name) const;
  // The whole current match.
  UString Whole() const;

 private:
  std::unique_ptr<TRegExp> reg_;
  bool started_ = false;
};

}  // namespace bv
