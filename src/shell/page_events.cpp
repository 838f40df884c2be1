#include "shell/page_events.h"

#include <webkit2/webkit2.h>

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/main_frm.h"

namespace bv::shell {

namespace {

constexpr char kFailedLoad[] = "bv-failed-load";

struct Hook {
  TBVMainFrm* frame;
  TBvWB* browser;
};

void OnTitle(WebKitWebView* view, GParamSpec*, Hook* hook) {
  const char* raw = webkit_web_view_get_title(view);
  const UString title = Utf8ToText(raw ? raw : "");
  TbvMainPage* pages = hook->frame->MainPage();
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
  g_object_set_data(G_OBJECT(view), kFailedLoad, GINT_TO_POINTER(1));
  const std::string html = TextToUtf8(NavigationErrorPage(error->code, Utf8ToText(uri)));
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
  return u"网络错误(" + Utf8ToText(std::to_string(code)) + u"),<a href=\"" + UString(url) +
         u"\">重试</a>";
}

bool TakeFailedLoad(TBvWB& browser) {
  GObject* view = G_OBJECT(browser.View());
  const bool failed = g_object_get_data(view, kFailedLoad) != nullptr;
  g_object_set_data(view, kFailedLoad, nullptr);
  return failed;
}

bool IsWindowTitle(UStringView title) {
  const UString lower = AsciiLower(title);
  return !lower.empty() && lower.find(u"about:") == UString::npos &&
         lower.find(u".htm") == UString::npos;
}

void HookPageEvents(TBVMainFrm& frame, TBvWB& browser) {
  auto* hook = new Hook{&frame, &browser};
  WebKitWebView* view = browser.View();
  // New windows open as tab pages, asked for by a click or not.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view),
                                                                TRUE);
  g_object_set_data_full(
      G_OBJECT(view), "bv-page-events", hook, +[](void* data) { delete static_cast<Hook*>(data); });
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), hook);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), hook);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), hook);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), hook);
}

}  // namespace bv::shell
