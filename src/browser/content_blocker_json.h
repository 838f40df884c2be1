// The include and exclude lists of advertisement rules as WebKit content-blocker rules (the JSON
// a WebKitUserContentFilterStore compiles), so that sub-resources are blocked in the web process
// with the same first-rule-decides order as the filter decision.
#pragma once

#include <string>
#include <vector>

#include "base/ustring.h"
#include "browser/filter_rules.h"

namespace bv {

struct ContentBlockerRules {
  std::string json;              // a JSON array; "[]" when nothing is blocked
  int ruleCount = 0;             // entries of the array
  std::vector<UString> skipped;  // list entries written as regular expressions, not translated
};

// Rules in decision order (the first rule that decides wins). Only http and https addresses are
// blocked; a domain or URL entry is found anywhere in the address, ignoring case, and a "*" in it
// stands for any text.
ContentBlockerRules ContentBlockerJson(const std::vector<TFilterItem>& rules);

}  // namespace bv
