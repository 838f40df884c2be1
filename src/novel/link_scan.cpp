#include "novel/link_scan.h"

#include "text/regex_ops.h"

namespace bv {

LinkScanner::LinkScanner(UStringView expression, UStringView html)
    : reg_(CreateReg(expression, html)) {}

bool LinkScanner::Next() {
  try {
    const bool found = started_ ? reg_->FindNext() : reg_->FindFirst();
    started_ = true;
    return found;
  } catch (const RegexError&) {
    // A match-limit failure on a hostile page ends the scan instead of the script.
    return false;
  }
}

UString LinkScanner::Group(UStringView name) const {
  const int number = reg_->GroupNumber(name);
  return number < 0 ? UString() : reg_->Group(number);
}

UString LinkScanner::Whole() const {
  return reg_->Group(0);
}

}  // namespace bv
