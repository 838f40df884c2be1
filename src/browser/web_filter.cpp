/*
 * Filters web pages shown in the views. TWebFilter, one per process through Instance, watches
 * decide-policy on each attached view. A main-frame http or https GET response of type text/html
 * with replace rules is cancelled, fetched on a worker thread, rewritten and loaded as alternate
 * HTML. Every other main-frame web response waits until content-blocker rules compiled from the
 * filter files are installed in the shared user content. ownLoads_ marks loads the filter started
 * itself, and waiting_ queues work while the rules compile.
 */
#include "browser/web_filter.h"

#include <webkit2/webkit2.h>

#include <cstdio>

#include "browser/bv_web.h"
#include "browser/content_blocker_json.h"
#include "browser/filter_document.h"
#include "browser/web_context.h"
#include "http/body_decode.h"
#include "http/http_get.h"
#include "library/main_app.h"

namespace bv {

namespace {

// Saving under the same identifier replaces the previously compiled rules in the store.
constexpr char kFilterId[] = "adfilter";

bool IsWebAddress(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://");
}

// The GTask owns the job and deletes it through the destroy function. The worker fills it and the
// completion callback reads it.
struct FetchJob {
  TWebFilter* filter;
  std::string url;
  bool fetched = false;
  std::string bytes;
  UString contentType;
};

void FetchInThread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<FetchJob*>(data);
  THttpGet http;
  const THttpOutcome outcome = http.Get(Utf8ToText(job->url), job->bytes);
  // Only a successful transfer with a 2xx status counts. A 404 leaves the view to load the address
  // itself.
  job->fetched = outcome == THttpOutcome::kOk && http.Response.ResponseCode / 100 == 2;
  std::string scratch;
  const BodyInflate inflate =
      DecompressBody(http.Response.ContentEncoding, job->bytes, http.MaxBodySize, scratch);
  // A damaged or oversized compressed body also counts as not fetched.
  if (inflate == BodyInflate::kDamaged || inflate == BodyInflate::kTooLarge) job->fetched = false;
  job->contentType = http.Response.ContentType;
  // The charset is appended, giving for example "text/html; charset=utf-8", so
  // DecodeFilteredDocument can decode the body.
  if (!http.Response.CharSet.empty()) job->contentType += u"; charset=" + http.Response.CharSet;
  // The boolean result is never read; the callback uses the job's fields.
  g_task_return_boolean(task, TRUE);
}

}  // namespace

TWebFilter& TWebFilter::Instance() {
  static TWebFilter filter;
  return filter;
}

TWebFilter::TWebFilter() : files_(library::MainApp().GetDir(u"system") + u"adfilter") {
  const std::string folder = TextToUtf8(library::MainApp().GetDir(u"system")) + "data/filters";
  store_ = webkit_user_content_filter_store_new(folder.c_str());
}

void TWebFilter::Attach(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
}

int TWebFilter::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, int type,
                               void* self) {
  // Returning FALSE leaves navigation and new-window decisions to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  return static_cast<TWebFilter*>(self)->DecideResponse(view, decision) ? TRUE : FALSE;
}

bool TWebFilter::DecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  // Responses for frames and subresources are not intercepted.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return false;
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri || !IsWebAddress(uri)) return false;
  // A marked load is consumed once, so the page this filter loaded passes without being fetched
  // and rewritten again.
  if (ownLoads_.erase({view, uri}) > 0) return WaitForBlocker(decision);
  const char* method = webkit_uri_request_get_http_method(request);
  const char* mime =
      webkit_uri_response_get_mime_type(webkit_response_policy_decision_get_response(response));
  // A request with no method counts as GET. Only pages that have replace rules for their address
  // are rewritten.
  const bool rewrite = (!method || std::string_view(method) == "GET") && mime &&
                       std::string_view(mime) == "text/html" &&
                       !files_.CollectReplaces(Utf8ToText(uri)).empty();
  if (rewrite) {
    // The original response is dropped before the page is fetched by the host's own client.
    webkit_policy_decision_ignore(decision);
    FetchAndRewrite(view, uri);
    return true;
  }
  return WaitForBlocker(decision);
}

bool TWebFilter::WaitForBlocker(WebKitPolicyDecision* decision) {
  // The extra reference keeps the decision alive until the continuation runs, which may happen
  // after this handler returns.
  g_object_ref(decision);
  AfterBlocker([decision] {
    webkit_policy_decision_use(decision);
    g_object_unref(decision);
  });
  return true;  // decided now or once the rules are in place
}

bool TWebFilter::AfterBlocker(std::function<void()> next) {
  // When no compilation runs and the filter files are unchanged, `next` runs at once. TakeChanged
  // is not reached while compiling, because the condition short-circuits.
  if (!compiling_ && !files_.TakeChanged()) {
    next();
    return false;
  }
  waiting_.push_back(std::move(next));
  // A compilation already in progress will run the queued continuation when it finishes.
  if (compiling_) return true;
  const ContentBlockerRules rules = ContentBlockerJson(files_.CurrentRules());
  for (const UString& entry : rules.skipped)
    std::fprintf(stderr, "adfilter: expression not used for blocking: %s\n",
                 TextToUtf8(entry).c_str());
  // With no usable rules, the old filters are removed and waiting work is released at once.
  if (rules.ruleCount == 0) {
    webkit_user_content_manager_remove_all_filters(BvUserContent());
    BlockerReady();
    return true;
  }
  compiling_ = true;
  // g_bytes_new copies the JSON, so `rules` may be destroyed while the save is still running.
  GBytes* json = g_bytes_new(rules.json.data(), rules.json.size());
  webkit_user_content_filter_store_save(
      store_, kFilterId, json, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        // Old filters are removed before the new one is added. If compilation fails, pages run
        // with no blocker rules at all.
        webkit_user_content_manager_remove_all_filters(BvUserContent());
        if (filter) {
          webkit_user_content_manager_add_filter(BvUserContent(), filter);
          webkit_user_content_filter_unref(filter);
        } else {
          std::fprintf(stderr, "adfilter: rules not compiled: %s\n",
                       error ? error->message : "unknown error");
        }
        if (error) g_error_free(error);
        auto* filterSelf = static_cast<TWebFilter*>(self);
        // compiling_ is cleared before waiting work runs, so a continuation that calls
        // AfterBlocker is not queued forever.
        filterSelf->compiling_ = false;
        filterSelf->BlockerReady();
      },
      this);
  g_bytes_unref(json);
  return true;
}

void TWebFilter::BlockerReady() {
  std::vector<std::function<void()>> waiting;
  // Swapping first means work queued while the continuations run goes into a fresh waiting_ and is
  // not lost.
  waiting.swap(waiting_);
  for (const auto& next : waiting)
    next();
}

void TWebFilter::FetchAndRewrite(WebKitWebView* view, const std::string& url) {
  GTask* task = g_task_new(
      view, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        auto* job = static_cast<FetchJob*>(g_task_get_task_data(G_TASK(result)));
        job->filter->ShowRewritten(WEBKIT_WEB_VIEW(source), job->url, job->fetched, job->bytes,
                                   job->contentType);
      },
      nullptr);
  g_task_set_task_data(task, new FetchJob{this, url, false, {}, {}},
                       [](gpointer data) { delete static_cast<FetchJob*>(data); });
  g_task_run_in_thread(task, FetchInThread);
  // The task keeps its own reference while it runs, so the caller's reference can be dropped here.
  g_object_unref(task);
}

void TWebFilter::ShowRewritten(WebKitWebView* view, const std::string& url, bool fetched,
                               const std::string& bytes, const UString& contentType) {
  // A view whose control is gone is left alone.
  if (!TBvWB::FromView(view)) return;  // the control is gone
  // The mark is set before loading so that DecideResponse recognises the response that results
  // from it.
  ownLoads_.insert({view, url});
  if (!fetched) {
    // Our client could not fetch it: the view loads the page itself, unchanged.
    webkit_web_view_load_uri(view, url.c_str());
    return;
  }
  const UString address = Utf8ToText(url);
  const FilteredDocument document = DecodeFilteredDocument(bytes, contentType);
  UString error;
  // Errors from rewriting are logged, and the returned text is shown anyway.
  const UString text = files_.RewriteHtml(address, document.text, &error);
  if (!error.empty()) std::fprintf(stderr, "adfilter: %s\n", TextToUtf8(error).c_str());
  // The page's own loads go out once the blocker rules are in place.
  g_object_ref(view);
  AfterBlocker([view, html = TextToUtf8(text), url] {
    // The original address serves as both the content address and the base URI, so relative links
    // resolve as on the original page.
    webkit_web_view_load_alternate_html(view, html.c_str(), url.c_str(), url.c_str());
    g_object_unref(view);
  });
}

}  // namespace bv
