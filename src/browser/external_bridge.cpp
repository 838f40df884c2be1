/*
 * Answers window.external calls that arrive over the bv: scheme. NewBridgeUserScript fills the
 * injected script with the bridge address and a random per-process token. AnswerBridgeRequest
 * checks the caller and the token, decodes the JSON argument array whose first item is the method
 * name, and invokes that method on the caller's control. While Invoke runs, the request sits in
 * the file-level `current`, so a handler can take it with TakeBridgeAnswer and answer later
 * through a PendingAnswer. Otherwise the result is sent as JSON as soon as Invoke returns.
 */
#include "browser/external_bridge.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>

#include "browser/bv_web.h"
#include "browser/request_caller.h"

namespace bv {

namespace {

// The secret the injected script sends with every call: a page that did not get the script
// cannot call the bridge even from inside one of our views.
const std::string& BridgeToken() {
  // Built once, on first use, from a random GLib UUID, so every injected script and every check in
  // the process sees the same value.
  static const std::string token = [] {
    char* uuid = g_uuid_string_random();
    std::string t = uuid;
    g_free(uuid);
    return t;
  }();
  return token;
}

// NewBridgeUserScript fills in the placeholders. The POST is synchronous, so each call returns the
// host's result directly; an empty response becomes undefined and anything else is parsed as JSON.
// Defining the property as non-configurable and non-writable stops page script from replacing it.
constexpr char kScript[] = R"JS((function () {
  if (location.protocol !== 'bv:') return;
  var XHR = XMLHttpRequest, stringify = JSON.stringify, parse = JSON.parse;
  var slice = Array.prototype.slice;
  function call(name, args) {
    var x = new XHR();
    x.open('POST', '@ADDRESS@', false);
    x.setRequestHeader('X-Bv-Bridge', '@TOKEN@');
    x.send(stringify([name].concat(slice.call(args))));
    var t = x.responseText;
    return t === '' ? undefined : parse(t);
  }
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      return function () { return call(name, arguments); };
    },
    has: function () { return true; }
  });
  Object.defineProperty(window, 'external',
                        {value: external, configurable: false, writable: false});
})();)JS";

// Replaces only the first occurrence, which is enough because each placeholder appears once in
// kScript.
void Replace(std::string& text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// Reads until the stream ends. A read error (n < 0) ends the loop the same way and keeps what was
// read so far.
std::string ReadBody(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buffer[8192];
  for (;;) {
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

void Refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "refused");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// A missing header table or a missing X-Bv-Bridge header fails the check, the same as a wrong
// token.
bool SendsOurToken(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* token = headers ? soup_message_headers_get_one(headers, "X-Bv-Bridge") : nullptr;
  return token && BridgeToken() == token;
}

// g_memdup2 copies the body, and the stream frees that copy with g_free, so `json` need not
// outlive the response.
void FinishWithJson(WebKitURISchemeRequest* request, const std::string& json) {
  GInputStream* stream = g_memory_input_stream_new_from_data(
      g_memdup2(json.data(), json.size()), static_cast<gssize>(json.size()), g_free);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(json.size()));
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// One request's answer kept for later; answers undefined when dropped unanswered.
class PendingAnswer {
 public:
  // Takes its own reference so the request outlives the one AnswerBridgeRequest holds.
  explicit PendingAnswer(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  // Sends a default PageValue unless the request was already answered, so the page's synchronous
  // call never waits forever.
  ~PendingAnswer() {
    Answer(PageValue());
    g_object_unref(request_);
  }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  void Answer(const PageValue& value) {
    // std::exchange sets the flag and returns its old value, so only the first Answer sends; later
    // calls and the destructor's call do nothing.
    if (std::exchange(answered_, true)) return;
    FinishWithJson(request_, value.ToJson());
  }

 private:
  WebKitURISchemeRequest* request_;
  bool answered_ = false;
};

// The request being handled now (calls nest when a handler runs a nested loop).
struct CurrentCall {
  WebKitURISchemeRequest* request = nullptr;
  bool taken = false;
};
// AnswerBridgeRequest swaps this in and out around each Invoke, and a nested call restores the
// outer one when it finishes.
CurrentCall current;

}  // namespace

// All copies of the returned function share one PendingAnswer through the shared_ptr. The request
// is answered on the first call, or when the last copy is destroyed. Setting taken tells
// AnswerBridgeRequest not to send Invoke's own result.
LateAnswer TakeBridgeAnswer() {
  if (!current.request || current.taken) return nullptr;
  current.taken = true;
  auto pending = std::make_shared<PendingAnswer>(current.request);
  return [pending](const PageValue& answer) { pending->Answer(answer); };
}

bool IsBridgeAddress(std::string_view uri) {
  return uri == kBridgeAddress;
}

WebKitUserScript* NewBridgeUserScript() {
  std::string source = kScript;
  Replace(source, "@ADDRESS@", kBridgeAddress);
  Replace(source, "@TOKEN@", BridgeToken());
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

void AnswerBridgeRequest(WebKitURISchemeRequest* request) {
  const RequestCaller caller = ReadCaller(request);
  // Both checks run before the body is read, so a refused caller never reaches a control.
  if (!MayCallHost(caller) || !SendsOurToken(request)) {
    Refuse(request);
    return;
  }
  TBvWB* control = TBvWB::FromView(caller.view);
  // For example, the body ["hash","abc"] gives the name "hash" and the arguments ["abc"]. An empty
  // argument array is refused.
  std::vector<PageValue> args = PageValue::ArgumentsFromJson(ReadBody(request));
  if (args.empty()) {
    Refuse(request);
    return;
  }
  const UString name = args.front().AsText();
  args.erase(args.begin());
  // The call may close the window and free the control; the request stays ours until answered.
  g_object_ref(request);
  // Saves the outer call so a nested bridge call made from a loop inside Invoke does not lose it;
  // it is restored right after Invoke.
  const CurrentCall outer = std::exchange(current, CurrentCall{request, false});
  const PageValue result = control->Invoke(name, args);
  const bool taken = current.taken;
  current = outer;
  // Once the answer is taken, its PendingAnswer holds its own reference and answers the request
  // itself.
  if (!taken) FinishWithJson(request, result.ToJson());
  g_object_unref(request);
}

}  // namespace bv
