// Expressions tested against many addresses, compiled once. They follow regmatch's rules: a regex
// literal brings its options, other text counts only when it looks like an expression (then
// caseless and multi-line), and engine errors count as "no match".
#pragma once

#include <memory>
#include <vector>

#include "base/ustring.h"
#include "text/regexp.h"

namespace bv {

class AddressFilter {
 public:
  explicit AddressFilter(UStringView pattern);
  AddressFilter(AddressFilter&&) noexcept;
  AddressFilter& operator=(AddressFilter&&) noexcept;
  ~AddressFilter();

  // False when the pattern can never be evaluated (plain text, empty, or a bad expression).
  bool Usable() const { return usable_; }
  bool Finds(UStringView text);

 private:
  std::unique_ptr<TRegExp> reg_;
  bool usable_ = false;
};

// The "||"-alternatives of a pattern list, as regmatchs tries them.
class AddressFilterList {
 public:
  explicit AddressFilterList(UStringView patterns);

  bool Empty() const { return filters_.empty(); }
  // True when some alternative finds something in `text`.
  bool AnyFinds(UStringView text);

 private:
  std::vector<AddressFilter> filters_;
};

// True for addresses of web pages: "http:" or "https:", ignoring case.
bool IsWebAddress(UStringView address);

// What follows an address's scheme and host ("/book/1.html?p=2"; "" when nothing does). Numbered
// link tests look only here: a host such as 127.0.0.1 numbers no chapter.
UStringView AddressAfterHost(UStringView address);

}  // namespace bv
