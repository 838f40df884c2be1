// Who asks for a bv: address: the view the request comes from, what that view shows and the
// request's Origin. Pages of the web never read the program's files nor call the host.
#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebView WebKitWebView;

namespace bv {

struct RequestCaller {
  WebKitWebView* view = nullptr;  // nullptr when the request comes from no view
  bool ours = false;              // a view of one of our browser controls
  std::string viewUri;            // what the view shows (or is loading)
  std::string origin;             // the Origin header, "" when absent
  std::string method;             // "GET", "POST", ...
};

RequestCaller ReadCaller(WebKitURISchemeRequest* request);

// Files: for our views showing (or navigating to) bv: pages, from bv: origins or without one.
bool MayReadFiles(const RequestCaller& caller);
// window.external: as for files, and only from a bv: origin by POST.
bool MayCallHost(const RequestCaller& caller);

}  // namespace bv
