/*
 * Identifies who is requesting a bv: address and decides what they may do. ReadCaller collects the
 * view, whether a TBvWB control owns it, the view's address, the Origin header and the method,
 * turning each missing C string into "". MayReadFiles and MayCallHost test only these fields.
 * MayCallHost adds a bv: Origin and POST to the MayReadFiles conditions.
 */
#include "browser/request_caller.h"

#include <webkit2/webkit2.h>

#include "browser/bv_web.h"

namespace bv {

namespace {

bool IsBvAddress(std::string_view text) {
  // The prefix test is case-sensitive, so "BV:x" does not count.
  return text.starts_with("bv:");
}

}  // namespace

RequestCaller ReadCaller(WebKitURISchemeRequest* request) {
  RequestCaller caller;
  caller.view = webkit_uri_scheme_request_get_web_view(request);
  if (caller.view) {
    caller.ours = TBvWB::FromView(caller.view) != nullptr;
    const char* uri = webkit_web_view_get_uri(caller.view);
    caller.viewUri = uri ? uri : "";
  }
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    caller.origin = origin ? origin : "";
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  caller.method = method ? method : "";
  return caller;
}

bool MayReadFiles(const RequestCaller& caller) {
  // A request without an Origin header may read files, but an origin from any other scheme may
  // not.
  return caller.ours && IsBvAddress(caller.viewUri) &&
         (caller.origin.empty() || IsBvAddress(caller.origin));
}

bool MayCallHost(const RequestCaller& caller) {
  // An empty origin fails IsBvAddress, so calling the host requires an Origin header.
  return MayReadFiles(caller) && IsBvAddress(caller.origin) && caller.method == "POST";
}

}  // namespace bv
