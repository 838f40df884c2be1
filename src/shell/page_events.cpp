/*
 * Connects a browser's WebKit view to the main window and to the page callbacks. HookPageEvents
 * allocates one Hook per view, stores it as object data on the view so it is deleted with the
 * view, and passes it to every signal handler. The handlers forward loading progress, link status,
 * navigation vetoes and document completion to the registered page handlers, show alert and
 * confirm as GTK message boxes, mirror the active page's title into the window, replace failed
 * loads with a retry page, and turn new-window and close requests into tab pages opened or freed.
 * Nothing here blocks on a page: vetoes and titles wait through GLib timeouts, and whichever of
 * answer and timeout comes first decides.
 */
#include "shell/page_events.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/gtk_dialogs.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"

namespace bv::shell {

namespace {

// Object-data key on the view marking that its last load failed; set by OnLoadFailed, read and
// cleared by TakeFailedLoad.
constexpr char kFailedLoad[] = "bv-failed-load";

// How long a navigation waits for the page that may veto it.
constexpr guint kVetoWaitMs = 3000;
// How long a completed document's report waits for its title.
constexpr guint kTitleWaitMs = 1000;

// Per-view state passed to every signal handler; frame and browser are borrowed, and the status is
// kept only to report changes.
struct Hook {
  TBVMainFrm* frame;
  TBvWB* browser;
  UString status;  // the last status text reported
};

// False when the frame has no tab control, no active page, or the active page holds another
// browser.
bool IsActivePageBrowser(const Hook* hook) {
  TbvMainPage* pages = hook->frame->MainPage();
  TbvTabSheet* active = pages ? pages->ActivePage() : nullptr;
  return active && &active->Browser() == hook->browser;
}

UString Number(int value) {
  return Utf8ToText(std::to_string(value));
}

void OnProgress(WebKitWebView* view, GParamSpec*, Hook* hook) {
  if (!IsActivePageBrowser(hook)) return;
  // The estimated progress runs from 0.0 to 1.0; 0.457 becomes 45, and ProgressPercent(45, 100)
  // gives 45 again.
  const int percent = ProgressPercent(
      static_cast<int>(webkit_web_view_get_estimated_load_progress(view) * 100), 100);
  CallEventHandler(*hook->frame, u"onProgress", {hook->browser->Name(), Number(percent)});
}

// The status text is the address of the link under the mouse.
void OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, unsigned, Hook* hook) {
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  UString status = Utf8ToText(link ? link : "");
  // Repeated hover targets are not reported; the stored status changes only for the active page's
  // browser, so other pages' hovers are dropped entirely.
  if (status == hook->status || !IsActivePageBrowser(hook)) return;
  hook->status = status;
  CallEventHandler(*hook->frame, u"onStatus", {hook->browser->Name(), std::move(status)});
}

// A navigation waits for its veto without stopping anything: the page that answers may be the
// one waiting in a call to the host. No answer in time lets it go on.
void DecideLater(Hook* hook, WebKitPolicyDecision* decision, UStringView event,
                 const std::vector<UString>& args) {
  // Holds its own reference to the decision so it outlives this signal. Decide acts once: the
  // first of the page's answer and the timeout wins and the later one is ignored.
  struct Pending {
    explicit Pending(WebKitPolicyDecision* d) : decision(WEBKIT_POLICY_DECISION(g_object_ref(d))) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    WebKitPolicyDecision* decision;
    bool decided = false;
    void Decide(bool cancel) {
      if (std::exchange(decided, true)) return;
      if (cancel)
        webkit_policy_decision_ignore(decision);
      else
        webkit_policy_decision_use(decision);
    }
    // If neither came, dropping the last owner lets the navigation proceed.
    ~Pending() {
      Decide(false);
      g_object_unref(decision);
    }
  };
  // Two owners: a heap-held shared_ptr copy given to the one-shot timeout and freed when it fires,
  // and the copy captured by the answer callback.
  auto pending = std::make_shared<Pending>(decision);
  g_timeout_add(
      kVetoWaitMs,
      +[](void* data) -> gboolean {
        std::unique_ptr<std::shared_ptr<Pending>> p(static_cast<std::shared_ptr<Pending>*>(data));
        (*p)->Decide(false);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Pending>(pending));
  CallEventHandler(*hook->frame, event, args, [pending](const PageValue& answer) {
    // Only a boolean true cancels; false, undefined, Null or any other value lets the navigation
    // go on.
    pending->Decide(answer.kind() == PageValue::Kind::kBoolean && answer.AsBoolean());
  });
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, Hook* hook) {
  // Returning FALSE leaves the decision to WebKit's default handling; returning TRUE means
  // DecideLater will make it.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* raw = request ? webkit_uri_request_get_uri(request) : nullptr;
  const UString url = Utf8ToText(raw ? raw : "");
  TBVMainFrm& frame = *hook->frame;
  // Reloads go to "onBeforeRefersh" with the layer's name when the browser belongs to a layer,
  // otherwise the browser's own name, and "0".
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD) {
    if (!HasEventHandler(frame, u"onBeforeRefersh")) return FALSE;
    TBvLayoutPanel* layer = frame.LayerOf(*hook->browser);
    DecideLater(hook, decision, u"onBeforeRefersh",
                {layer ? layer->Name() : hook->browser->Name(), u"0"});
    return TRUE;
  }
  // Script addresses (anywhere in the URL) and the blank page are never offered for a veto, nor is
  // any navigation while no handler is registered.
  if (url.find(u"javascript:") != UString::npos || url == u"about:blank") return FALSE;
  if (!HasEventHandler(frame, u"onBeforeNavigate")) return FALSE;
  DecideLater(hook, decision, u"onBeforeNavigate", {hook->browser->Name(), url});
  return TRUE;
}

// alert and confirm as the program's own message boxes; prompts stay the view's own.
gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, Hook* hook) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Prompts and every other dialog type get WebKit's default dialog.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkScriptDialogs boxes(hook->frame->Window() ? GTK_WINDOW(hook->frame->Window()) : nullptr);
  const UString text = Utf8ToText(webkit_script_dialog_get_message(dialog));
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    boxes.Message(text, DialogKind::kInformation, DialogButtons::kOk);
  } else {
    const DialogResult answer =
        boxes.Message(text, DialogKind::kInformation, DialogButtons::kYesNo);
    // The page's confirm returns true only when Yes was chosen.
    webkit_script_dialog_confirm_set_confirmed(dialog, answer == kResultYes);
  }
  return TRUE;
}

void OnTitle(WebKitWebView* view, GParamSpec*, Hook* hook) {
  const char* raw = webkit_web_view_get_title(view);
  const UString title = Utf8ToText(raw ? raw : "");
  TbvMainPage* pages = hook->frame->MainPage();
  // Only titles that pass IsWindowTitle, and only from the active page's browser, reach the window
  // title.
  if (!IsWindowTitle(title) || !pages) return;
  TbvTabSheet* active = pages->ActivePage();
  if (!active || &active->Browser() != hook->browser) return;
  hook->frame->SetPagesChanged(true);
  hook->frame->SetWindowTitle(title);
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, char* uri, GError* error, Hook*) {
  // Stopped loads and loads the filter took over are no failures the user must see.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR)
    return FALSE;
  // Marks the view so the end of this load can be told apart from a real document through
  // TakeFailedLoad.
  g_object_set_data(G_OBJECT(view), kFailedLoad, GINT_TO_POINTER(1));
  const std::string html = TextToUtf8(NavigationErrorPage(error->code, Utf8ToText(uri)));
  // The failed address is the base URI, so the page keeps that address and the retry link points
  // to it; TRUE suppresses WebKit's own error page.
  webkit_web_view_load_alternate_html(view, html.c_str(), uri, nullptr);
  return TRUE;
}

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, Hook* hook) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* raw = request ? webkit_uri_request_get_uri(request) : nullptr;
  const UString url = Utf8ToText(raw ? raw : "");
  // A new window with an address is refused and the address opened in a new tab page; only an
  // empty new window (which its opener fills) becomes the page's own new window.
  const bool withAddress = !url.empty() && url != u"about:blank";
  // With an address the new tab loads it itself and nullptr tells WebKit no view was made; without
  // one the tab's browser is created related to the opener and its widget is returned for the
  // opener to fill. A failed NewPage refuses the window.
  TbvTabSheet* sheet = hook->frame->NewPage(u"", withAddress ? url : UString(), u"loading..",
                                            withAddress ? nullptr : hook->browser);
  if (!sheet) return nullptr;
  hook->frame->ActivatePage(sheet->PageName());
  return withAddress ? nullptr : sheet->Browser().Widget();
}

void OnClose(WebKitWebView*, Hook* hook) {
  // Later: the view must not go inside its own signal.
  struct Later {
    TBVMainFrm* frame;
    int identity;
  };
  // Only the frame pointer and the browser's identity number reach the idle call; the browser is
  // looked up again by that number, so one freed meanwhile is not found and nothing is freed.
  g_idle_add(
      +[](void* data) {
        std::unique_ptr<Later> later(static_cast<Later*>(data));
        const UString number = Utf8ToText(std::to_string(later->identity));
        if (TBvWB* browser = later->frame->FindBrowser(number))
          later->frame->FreeContainerOf(*browser);
        return G_SOURCE_REMOVE;
      },
      new Later{hook->frame, TBrowserRegistry::IdentityOf(*hook->browser)});
}

}  // namespace

UString NavigationErrorPage(int code, UStringView url) {
  // HTML with the error code in parentheses and a link back to `url`, which is inserted as given.
  return u"网络错误(" + Utf8ToText(std::to_string(code)) + u"),<a href=\"" + UString(url) +
         u"\">重试</a>";
}

bool TakeFailedLoad(TBvWB& browser) {
  GObject* view = G_OBJECT(browser.View());
  // Reading clears the mark, so a second call for the same load gives false.
  const bool failed = g_object_get_data(view, kFailedLoad) != nullptr;
  g_object_set_data(view, kFailedLoad, nullptr);
  return failed;
}

int ProgressPercent(int progress, int maximum) {
  // Zero for no progress and for a maximum below 2; otherwise the integer percent, e.g. 30 of 60
  // gives 50.
  return progress <= 0 || maximum < 2 ? 0 : progress * 100 / maximum;
}

void ReportDocumentComplete(TBVMainFrm& frame, TBvWB& browser, const UString& url) {
  // Layers' browsers and about: pages, matched ignoring case, report nothing.
  if (StartsWithAsciiNoCase(url, u"about:") || frame.LayerOf(browser)) return;
  // The document's own title: the view's title lags behind a reload. A page that cannot answer
  // (its process waits in a call to the host) gets the address instead.
  struct Report {
    TBVMainFrm* frame;
    UString name;
    UString url;
    bool sent = false;
    void Send(const UString& title) {
      // Sent once: by the title answer or, after kTitleWaitMs, by the timeout with an empty title,
      // and an empty title falls back to the address.
      if (std::exchange(sent, true)) return;
      CallEventHandler(*frame, u"onDocComplete", {name, url, title.empty() ? url : title});
    }
  };
  auto report = std::make_shared<Report>(Report{&frame, browser.Name(), url});
  g_timeout_add(
      kTitleWaitMs,
      +[](void* data) -> gboolean {
        std::unique_ptr<std::shared_ptr<Report>> r(static_cast<std::shared_ptr<Report>*>(data));
        (*r)->Send(UString());
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Report>(report));
  browser.RunJavaScript(u"return document.title;",
                        [report](const PageValue& title) { report->Send(title.AsText()); });
}

bool IsWindowTitle(UStringView title) {
  const UString lower = AsciiLower(title);
  // Case is ignored: empty titles and those containing "about:" or ".htm" (such as "Index.HTML")
  // are refused.
  return !lower.empty() && lower.find(u"about:") == UString::npos &&
         lower.find(u".htm") == UString::npos;
}

void HookPageEvents(TBVMainFrm& frame, TBvWB& browser) {
  auto* hook = new Hook{&frame, &browser, UString()};
  WebKitWebView* view = browser.View();
  // New windows open as tab pages, asked for by a click or not.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view),
                                                                TRUE);
  // The view owns the hook: the destroy function deletes it when the view is finalized.
  g_object_set_data_full(
      G_OBJECT(view), "bv-page-events", hook, +[](void* data) { delete static_cast<Hook*>(data); });
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), hook);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), hook);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), hook);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), hook);
  g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(OnProgress), hook);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(OnMouseTarget), hook);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), hook);
  g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), hook);
  // The user agent comes from the frame and is set on the view's settings after the handlers are
  // connected.
  webkit_settings_set_user_agent(webkit_web_view_get_settings(view),
                                 TextToUtf8(frame.PageUserAgent()).c_str());
}

}  // namespace bv::shell
