/*
 * Maps window.external method names to dispatch ids by position. The control's own names come
 * first and names added later follow, and lookup is a linear scan that ignores ASCII case.
 */
#include "browser/external_names.h"

#include "base/ascii_text.h"

namespace bv {

const std::vector<UString>& OwnExternalNames() {
  static const std::vector<UString> names = {
      u"urlencode", u"urldecode", u"base64encode", u"base64decode", u"matchcall", u"match",
      u"abspath",   u"sleep",     u"html2txt",     u"timestamp",    u"hash"};
  return names;
}

ExternalNames::ExternalNames() : names_(OwnExternalNames()) {}

void ExternalNames::AddNames(const std::vector<UString>& names) {
  names_.insert(names_.end(), names.begin(), names.end());
}

// The first match wins, so a duplicate added later never gets its own id; "HASH" gives 10.
int ExternalNames::DispatchId(UStringView name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (EqualsAsciiNoCase(names_[i], name)) return static_cast<int>(i);
  return -1;
}

const UString& ExternalNames::Name(int id) const {
  static const UString none;
  if (id < 0 || id >= Count()) return none;
  return names_[static_cast<size_t>(id)];
}

}  // namespace bv
