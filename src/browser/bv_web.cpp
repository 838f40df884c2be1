/*
 * Wraps each WebKitWebView in a TBvWB that registers itself in a view-to-control map used by
 * FromView, routes load signals to its owner, and dispatches window.external names. Calls into the
 * page run asynchronously, each with a heap PendingCall carrying its callback. The completion
 * handlers turn the JavaScriptCore result into a PageValue. One GCancellable per control cancels
 * outstanding calls on destruction, so their callbacks return without running `done`.
 */
#include "browser/bv_web.h"

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <utility>

#include "base/ascii_text.h"
#include "browser/web_context.h"
#include "browser/web_filter.h"

namespace bv {

namespace {

// The function-local static map is constructed on the first call.
std::map<WebKitWebView*, TBvWB*>& Views() {
  static std::map<WebKitWebView*, TBvWB*> views;  // user-interface thread only
  return views;
}

// Undefined or no value gives an empty PageValue and null gives Null. Booleans, numbers and
// strings keep their kind. Anything else, such as objects and arrays, becomes its JSON text, and a
// failed JSON conversion gives an empty value.
PageValue FromJsc(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value)) return PageValue();
  if (jsc_value_is_null(value)) return PageValue::Null();
  if (jsc_value_is_boolean(value)) return PageValue::Boolean(jsc_value_to_boolean(value));
  if (jsc_value_is_number(value)) return PageValue::Number(jsc_value_to_double(value));
  if (jsc_value_is_string(value)) {
    // jsc_value_to_string returns a newly allocated string, which the caller must release with
    // g_free.
    char* text = jsc_value_to_string(value);
    PageValue v = PageValue::Text(Utf8ToText(text ? text : ""));
    g_free(text);
    return v;
  }
  char* json = jsc_value_to_json(value, 0);
  PageValue v = json ? PageValue::Object(json) : PageValue();
  g_free(json);
  return v;
}

struct PendingCall {
  TBvWB::PageAnswerFn done;
};

using FinishFn = JSCValue* (*)(WebKitWebView*, GAsyncResult*, GError**);

void Finish(FinishFn finish, GObject* source, GAsyncResult* result, void* data) {
  // Takes ownership of the PendingCall allocated by the caller, so it is freed on every return
  // path, cancellation included.
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  JSCValue* value = finish(WEBKIT_WEB_VIEW(source), result, &error);
  // A cancelled call belongs to a control that is gone.
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  // Any other error reaches `done` as Null.
  const PageValue answer = error ? PageValue::Null() : FromJsc(value);
  if (error) g_error_free(error);
  if (value) g_object_unref(value);
  if (call->done) call->done(answer);
}

void OnCallFinished(GObject* source, GAsyncResult* result, void* data) {
  Finish(webkit_web_view_call_async_javascript_function_finish, source, result, data);
}

void OnEvaluated(GObject* source, GAsyncResult* result, void* data) {
  Finish(webkit_web_view_evaluate_javascript_finish, source, result, data);
}

std::string JsonTextArray(const std::vector<UString>& args) {
  std::string json = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) json += ',';
    // Two arguments give "[x,y]", where x and y are the JSON forms of the texts, encoded the same
    // way as the function name.
    json += PageValue::Text(args[i]).ToJson();
  }
  return json + "]";
}

}  // namespace

TBvWB::TBvWB(TBvWB* related) {
  // Each unrelated view takes the next number from 1 upward, and a related view copies its
  // relative's. SharesProcessWith compares only these numbers.
  static int processes = 0;
  process_ = related ? related->process_ : ++processes;
  gpointer object =
      // A related view does not inherit the user content (window.external) of its relative.
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related->view_,
                             "user-content-manager", BvUserContent(), nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", BvWebContext(),
                             "user-content-manager", BvUserContent(), nullptr);
  // g_object_ref_sink takes the floating reference, so the control owns one. The destructor
  // releases it after gtk_widget_destroy.
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(object));
  cancellable_ = g_cancellable_new();
  Views()[view_] = this;
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(
      view_, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, TBvWB* self) {
        // Remembers whether this failure was a policy interruption, for OnLoadChanged to consume.
        // Returning FALSE lets later handlers and the default handling run.
        self->loadTakenOver_ =
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
        return FALSE;
      }),
      this);
  TWebFilter::Instance().Attach(view_);
}

TBvWB::~TBvWB() {
  // Teardown order matters. Erasing first stops FromView from returning this control. Cancelling
  // makes Finish drop pending answers. Disconnecting keeps the signal handlers from receiving a
  // dangling `this`.
  Views().erase(view_);
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(GTK_WIDGET(view_));
  g_object_unref(view_);
}

GtkWidget* TBvWB::Widget() const {
  return GTK_WIDGET(view_);
}

TBvWB* TBvWB::FromView(WebKitWebView* view) {
  auto it = Views().find(view);
  return it == Views().end() ? nullptr : it->second;
}

void TBvWB::Navigate(const UString& url) {
  webkit_web_view_load_uri(view_, TextToUtf8(url).c_str());
}

UString TBvWB::Url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return Utf8ToText(uri ? uri : "");
}

PageValue TBvWB::Invoke(UStringView name, const std::vector<PageValue>& args) {
  const int id = names_.DispatchId(AsciiLower(name));
  // A negative id, or an id whose name is empty, is unknown and answers undefined.
  if (id < 0 || names_.Name(id).empty()) return PageValue();
  if (id < kOwnExternalNameCount) return InvokeOwnExternal(id, args, *this);
  // Without an owner handler, a handed-over name answers Null rather than undefined.
  if (!OnCallMethod) return PageValue::Null();
  UString upper(names_.Name(id));
  for (char16_t& c : upper)
    c = AsciiUpperChar(c);
  PageValue result;
  // The mutex is recursive, so a handler that calls back into this control on the same thread does
  // not deadlock.
  std::lock_guard lock(lock_);
  OnCallMethod(*this, upper, args, result);
  return result;
}

void TBvWB::CallPageFunction(const UString& name, std::vector<UString> args, PageAnswerFn done) {
  if (args.size() >= 10) return;
  for (UString& arg : args)
    if (arg.empty()) arg.push_back(u'_');
  std::lock_guard lock(lock_);
  // One script with the name and the arguments as JSON literals: the cheapest road into the page.
  const std::string script =
      "window[" + PageValue::Text(name).ToJson() + "].apply(window, " + JsonTextArray(args) + ")";
  // The explicit length makes WebKit read exactly the script's bytes. The PendingCall is freed in
  // Finish.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, cancellable_, OnEvaluated,
                                      new PendingCall{std::move(done)});
}

void TBvWB::RunJavaScript(const UString& body, PageAnswerFn done) {
  // A length of -1 tells WebKit to measure the NUL-terminated body itself.
  webkit_web_view_call_async_javascript_function(view_, TextToUtf8(body).c_str(), -1, nullptr,
                                                 nullptr, nullptr, cancellable_, OnCallFinished,
                                                 new PendingCall{std::move(done)});
}

void TBvWB::Sleep(int ms) {
  // Zero or a negative delay returns at once, without creating a loop.
  if (ms <= 0) return;
  // A nested loop keeps windows painting and other pages' calls running meanwhile.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<unsigned>(ms),
      [](void* data) {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        // Removing the source makes the timeout fire only once.
        return G_SOURCE_REMOVE;
      },
      loop, nullptr);
  // Blocks until the timeout quits the loop.
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

void TBvWB::OnLoadChanged(WebKitWebView* view, int event, void* self) {
  // Only the finished event counts; the earlier load events are ignored.
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* control = static_cast<TBvWB*>(self);
  // A load the filter took over is no document; the page it shows instead completes later.
  if (std::exchange(control->loadTakenOver_, false)) return;
  // std::exchange also cleared the flag, so the next load is judged afresh.
  if (!control->OnTopDocumentComplete) return;
  const char* uri = webkit_web_view_get_uri(view);
  control->OnTopDocumentComplete(*control, Utf8ToText(uri ? uri : ""));
}

}  // namespace bv
