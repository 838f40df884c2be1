// The advertisement rule files of a folder as one set: which web requests are taken over (and so
// blocked), and which replacements rewrite a web page. Files are read again when they change;
// files that leave the folder are no longer consulted.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/ustring.h"
#include "browser/filter_rules.h"

namespace bv {

class TFilterFiles {
 public:
  // `folder` holds the "*.xml" rule files (system/adfilter/ of the installation).
  explicit TFilterFiles(UString folder);

  // Whether the request for `url` is taken over: always for "bv:" addresses; otherwise the first
  // rule (files by lower-cased name, rules in file order) whose domains match and whose exclude
  // list matches answers false, or whose include list matches answers true. Nothing when no rule
  // decides. Rescans the folder first.
  std::optional<bool> FilterDecision(UStringView url);

  // The "||"-joined replacements of every rule whose domains and replace list match `url` and
  // whose exclude list does not. Rescans the folder first.
  UString CollectReplaces(UStringView url);

  // `content` rewritten with the replacements that apply to `url`; unchanged when none apply, for
  // a content of 3 characters or less, and when a replacement is not a valid expression (then
  // `error` receives the message).
  UString RewriteHtml(UStringView url, UStringView content, UString* error = nullptr);

  // A copy of the rules of the files now in the folder, in decision order. Rescans first.
  std::vector<TFilterItem> CurrentRules();

  // True when a rescan read any file again or the set of files changed since the last call;
  // the content-blocker rules need compiling again then.
  bool TakeChanged();

 private:
  // Lists the folder and reloads changed files; the caller holds mutex_.
  void Rescan();
  template <typename Visit>
  void ForEachRule(Visit&& visit);  // the caller holds mutex_; stops when visit returns true

  UString folder_;
  std::mutex mutex_;
  std::map<UString, TFilterFile> files_;  // by lower-cased file name
  std::vector<UString> current_;          // keys of the files now in the folder, in order
  bool changed_ = true;
};

}  // namespace bv
