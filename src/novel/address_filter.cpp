/*
 * Compiles address patterns once and tests them against many addresses. AddressFilter compiles a
 * regex literal with its own options, or text that looks like an expression with the default
 * options. Anything else leaves it unusable with no engine at all. Finds only sets the subject and
 * searches, and it returns false for an unusable filter or on an engine error. AddressFilterList
 * keeps the usable "||"-alternatives in order and stops at the first that finds.
 */
#include "novel/address_filter.h"

#include "base/ascii_text.h"
#include "text/regex_ops.h"
#include "text/split.h"

namespace bv {

AddressFilter::AddressFilter(UStringView pattern) {
  UString expression(pattern);
  int options = 0;
  if (!ParseRegexLiteral(expression, options)) {
    // Not a literal (for instance "/book/\d+\.html", whose last slash is followed by more than
    // option letters): it still counts when it looks like an expression.
    if (expression.empty() || !LooksLikeRegex(expression)) return;
    options = kRegDefaultOptions;
  }
  reg_ = std::make_unique<TRegExp>();
  try {
    reg_->SetRegEx(expression);
    reg_->SetOptions(options);
    reg_->Compile();
    usable_ = true;
  } catch (const RegexError&) {
    usable_ = false;
  }
}

AddressFilter::AddressFilter(AddressFilter&&) noexcept = default;
AddressFilter& AddressFilter::operator=(AddressFilter&&) noexcept = default;
AddressFilter::~AddressFilter() = default;

bool AddressFilter::Finds(UStringView text) {
  if (!usable_) return false;
  try {
    reg_->SetSubject(text);
    return reg_->FindFirst();
  } catch (const RegexError&) {
    return false;
  }
}

AddressFilterList::AddressFilterList(UStringView patterns) {
  for (const UString& alternative : split(patterns, u"||")) {
    if (alternative.empty()) continue;
    AddressFilter filter(alternative);
    if (filter.Usable()) filters_.push_back(std::move(filter));
  }
}

bool AddressFilterList::AnyFinds(UStringView text) {
  for (AddressFilter& filter : filters_)
    if (filter.Finds(text)) return true;
  return false;
}

bool IsWebAddress(UStringView address) {
  return StartsWithAsciiNoCase(address, u"http:") || StartsWithAsciiNoCase(address, u"https:");
}

UStringView AddressAfterHost(UStringView address) {
  const size_t scheme = address.find(u"://");
  if (scheme == UStringView::npos) return address;
  const size_t path = address.find_first_of(u"/?#", scheme + 3);
  return path == UStringView::npos ? UStringView() : address.substr(path);
}

}  // namespace bv
