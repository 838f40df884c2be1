/*
 * Gives a page's browser extra tools built on WebKitGTK and GTK calls. The source and the cookies
 * are read asynchronously: each request carries a heap-held Pending with the caller's callback,
 * and the completion handler takes it back into a unique_ptr and frees it after answering. Windows
 * and dialogs that a page asks for are put off through Later to an idle callback, so the page's
 * call returns first. One page setup is kept for the whole process and reused by every later
 * print. MouseIsOver maps the pointer into each named browser or layer widget to test whether it
 * lies inside.
 */
#include "shell/page_tools.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/main_frm.h"

namespace bv::shell {

namespace {

// The callback travels through a GLib async call as its user data. The completion handler owns and
// deletes it, so done runs once.
struct Pending {
  TextAnswer done;
};

// WebKit gives a null title until one is known, and null becomes empty text.
UString Title(TBvWB& browser) {
  const char* title = webkit_web_view_get_title(browser.View());
  return Utf8ToText(title ? title : "");
}

// Dialogs run after the page's call has returned: a modal loop inside the call would hold the
// page (and printing needs it to draw).
void Later(std::function<void()> run) {
  // The closure is moved to the heap and passed as user data. The idle handler takes it back into
  // a unique_ptr and runs it. Returning G_SOURCE_REMOVE makes the source one-shot, so each closure
  // runs once and is then freed.
  g_idle_add(
      +[](void* data) {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
        (*f)();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(run)));
}

// Null, or a widget that is not a GtkWindow, gives no owner, and dialogs then open without a
// transient parent.
GtkWindow* AsWindow(GtkWidget* widget) {
  return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// The page setup chosen in the setup dialog, shared by all browsers for the life of the process.
// The reference it holds is released only when a newer setup replaces it.
GtkPageSetup*& KeptPageSetup() {
  static GtkPageSetup* setup = nullptr;
  return setup;
}

// Splits at every comma and trims each piece. The bound start <= size keeps a last piece after a
// trailing comma: "a, b," gives "a", "b" and "", and an empty text gives one empty name; the
// caller skips empty names.
std::vector<UString> SplitNames(UStringView names) {
  std::vector<UString> list;
  for (size_t start = 0; start <= names.size();) {
    // find returns npos after the last comma, and min turns that into the end of the text.
    const size_t end = std::min(names.find(u',', start), names.size());
    list.push_back(TrimText(names.substr(start, end - start)));
    start = end + 1;
  }
  return list;
}

}  // namespace

void ReadPageSource(TBvWB& browser, TextAnswer done) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(browser.View());
  // With no main resource (nothing loaded), done is answered at once, inside this call, rather
  // than later.
  if (!resource) return done(UString());
  webkit_web_resource_get_data(
      resource, nullptr,
      +[](GObject* source, GAsyncResult* result, void* data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        gsize size = 0;
        guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result,
                                                            &size, nullptr);
        // The data is taken by its byte size rather than up to a null byte. A failed read, which
        // gives null bytes, becomes empty text.
        const std::string text(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? size : 0);
        g_free(bytes);
        pending->done(Utf8ToText(text));
      },
      new Pending{std::move(done)});
}

void ReadPageCookies(TBvWB& browser, TextAnswer done) {
  // Cookies are asked for the page's current address, so only those sent to it are listed.
  const UString url = browser.Url();
  WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(browser.View());
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data);
  webkit_cookie_manager_get_cookies(
      cookies, TextToUtf8(url).c_str(), nullptr,
      +[](GObject* source, GAsyncResult* result, void* data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                               result, nullptr);
        std::string text;
        for (GList* item = list; item; item = item->next) {
          auto* cookie = static_cast<SoupCookie*>(item->data);
          if (soup_cookie_get_http_only(cookie)) continue;  // not the document's to read
          if (!text.empty()) text += "; ";
          text += std::string(soup_cookie_get_name(cookie)) + "=" + soup_cookie_get_value(cookie);
        }
        // Frees every cookie and the list itself; names and values were already copied into text.
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        pending->done(Utf8ToText(text));
      },
      new Pending{std::move(done)});
}

UString PageCharset(TBvWB& browser) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(browser.View());
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  GHashTable* params = nullptr;
  // The charset parameter of the response's Content-Type comes first: "text/html; charset=gbk"
  // gives "gbk". The parameter table is destroyed only when the call filled it.
  if (headers && soup_message_headers_get_content_type(headers, &params) && params) {
    const char* charset = static_cast<const char*>(g_hash_table_lookup(params, "charset"));
    const UString found = Utf8ToText(charset ? charset : "");
    g_hash_table_destroy(params);
    if (!found.empty()) return found;
  }
  // When the response names no charset, the charset the view was set to use is taken, then the
  // settings' default.
  const char* custom = webkit_web_view_get_custom_charset(browser.View());
  if (custom && *custom) return Utf8ToText(custom);
  const char* fallback =
      webkit_settings_get_default_charset(webkit_web_view_get_settings(browser.View()));
  return Utf8ToText(fallback ? fallback : "");
}

void ShowPageSource(TBvWB& browser, GtkWidget* parent) {
  // The title is built now, before the asynchronous read. The callback gets its own copy of it.
  const std::string title = "Source - " + TextToUtf8(browser.Url());
  ReadPageSource(browser, [title, parent](const UString& source) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    // A transient owner keeps the source window above the main window; without one it is a free
    // window.
    if (GtkWindow* owner = AsWindow(parent))
      gtk_window_set_transient_for(GTK_WINDOW(window), owner);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(text), TRUE);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)),
                             TextToUtf8(source).c_str(), -1);
    gtk_container_add(GTK_CONTAINER(scroll), text);
    gtk_container_add(GTK_CONTAINER(window), scroll);
    gtk_widget_show_all(window);
  });
}

void ShowPageProperties(TBvWB& browser, GtkWidget* parent) {
  // The details are gathered now, while the browser is at hand, and only the copied text reaches
  // the deferred dialog.
  const std::string details = "Title: " + TextToUtf8(Title(browser)) +
                              "\nAddress: " + TextToUtf8(browser.Url()) +
                              "\nCharacter set: " + TextToUtf8(PageCharset(browser));
  Later([details, parent] {
    GtkWidget* dialog =
        gtk_message_dialog_new(AsWindow(parent), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                               GTK_BUTTONS_OK, "%s", "Page properties");
    gtk_window_set_title(GTK_WINDOW(dialog), "Properties");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", details.c_str());
    // Any response, the OK button or closing the window, destroys the dialog.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show_all(dialog);
  });
}

void PrintPage(TBvWB& browser, GtkWidget* parent, PrintStep step) {
  const UString identity = Utf8ToText(std::to_string(TBrowserRegistry::IdentityOf(browser)));
  // The extra reference keeps the view alive until the deferred callback runs. It is dropped at
  // the end of that callback in both branches.
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(browser.View()));
  Later([view, parent, step] {
    GtkWindow* owner = AsWindow(parent);
    // kSetup only asks for the page setup; kPrint and kPreview both open the same print dialog.
    if (step == PrintStep::kSetup) {
      // The kept setup seeds the dialog, which returns a new setup object. The old one is released
      // and the new one kept in its place.
      GtkPageSetup* setup = gtk_print_run_page_setup_dialog(owner, KeptPageSetup(), nullptr);
      if (KeptPageSetup()) g_object_unref(KeptPageSetup());
      KeptPageSetup() = setup;
    } else {
      // The print dialog offers the preview where the system can show one.
      WebKitPrintOperation* print = webkit_print_operation_new(view);
      if (KeptPageSetup()) webkit_print_operation_set_page_setup(print, KeptPageSetup());
      webkit_print_operation_run_dialog(print, owner);
      g_object_unref(print);
    }
    g_object_unref(view);
  });
}

bool MouseIsOver(TBVMainFrm& frame, UStringView names) {
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // The GDK window under the pointer, or null when no window of this process is there.
  GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  if (!under) return false;  // over no window of ours
  GdkWindow* toplevel = gdk_window_get_toplevel(under);
  for (const UString& name : SplitNames(names)) {
    if (name.empty()) continue;
    GtkWidget* target = nullptr;
    // A name is looked up first as a browser, in lower case, then as a layer, as written.
    if (TBvWB* browser = frame.FindBrowser(AsciiLower(name)))
      target = browser->Widget();
    else if (TBvLayoutPanel* layer = frame.FindLayer(name))
      target = layer->Widget();
    // Hidden or undrawable widgets never count.
    if (!target || !gtk_widget_is_drawable(target)) continue;
    GtkWidget* window = gtk_widget_get_toplevel(target);
    // Only widgets in the same toplevel as the window under the pointer can contain the pointer.
    if (gtk_widget_get_window(window) != toplevel) continue;
    int x = 0, y = 0, wx = 0, wy = 0;
    gdk_window_get_device_position(toplevel, pointer, &x, &y, nullptr);
    // The pointer position is taken relative to the toplevel, then translated into the target's
    // coordinates. For example, the pointer at (120, 80) and a target placed at (100, 50) give
    // (20, 30).
    if (!gtk_widget_translate_coordinates(window, target, x, y, &wx, &wy)) continue;
    GtkAllocation box;
    gtk_widget_get_allocation(target, &box);
    // The test is half-open: (20, 30) is inside a 21 by 31 target but not a 20 by 30 one.
    if (wx >= 0 && wy >= 0 && wx < box.width && wy < box.height) return true;
  }
  return false;
}

}  // namespace bv::shell
