// How js regular-expression literals reach a regex engine. The engine has none of its own: the
// host installs a search for the expressions it runs (the runner's PCRE one), and the engine
// builds test, match, replace and split on it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bv::script {

struct RegexMatch {
  size_t offset = 0;
  size_t length = 0;
  std::vector<std::u16string> groups;  // groups[0] is the whole match; "" for a group not set
};

struct RegexHooks {
  // The matches of `pattern` with JavaScript's `flags` (i, m, s; g is the caller's business) in
  // `text`, in order: every one when `all`, else the first. Throws ScriptError for a bad pattern.
  std::function<std::vector<RegexMatch>(const std::u16string& pattern, const std::u16string& flags,
                                        const std::u16string& text, bool all)>
      find;
};

}  // namespace bv::script
