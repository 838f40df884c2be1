// The HTML filter on WebKit. Web pages that a rule rewrites are fetched again by our own client,
// decoded, rewritten and shown under their own address; addresses that a rule's include list
// names are blocked inside the web process by content-blocker rules compiled from the same rule
// files, compiled again before the next page whenever a file changes.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ustring.h"
#include "browser/filter_set.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitUserContentFilterStore WebKitUserContentFilterStore;

namespace bv {

class TWebFilter {
 public:
  // The rule files of the installation's system/adfilter folder.
  static TWebFilter& Instance();

  // Filters the pages the view shows.
  void Attach(WebKitWebView* view);

  TFilterFiles& Files() { return files_; }

 private:
  TWebFilter();
  static int OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, int type,
                            void* self);
  bool DecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision);
  // Uses the decision, after compiling the blocker rules again when a rule file changed.
  bool WaitForBlocker(WebKitPolicyDecision* decision);
  // Runs `next` now, or once the blocker rules compiled after a change are in place; true when
  // it has to wait.
  bool AfterBlocker(std::function<void()> next);
  void BlockerReady();
  void FetchAndRewrite(WebKitWebView* view, const std::string& url);
  void ShowRewritten(WebKitWebView* view, const std::string& url, bool fetched,
                     const std::string& bytes, const UString& contentType);

  TFilterFiles files_;
  WebKitUserContentFilterStore* store_ = nullptr;
  bool compiling_ = false;
  std::vector<std::function<void()>> waiting_;
  // Loads of our own (a rewritten page, or the page itself after a failed fetch) that pass.
  std::set<std::pair<WebKitWebView*, std::string>> ownLoads_;
};

}  // namespace bv
