/*
 * Implements TExtWB, a toplevel GTK window that wraps one TBvWB. Placement goes through
 * wantedLeft_ and wantedTop_: Pop, ShowAt and ShowModal set them, Show moves the window there, and
 * KeepOnScreen clamps the window into the monitor's work area and stores the clamped place back. A
 * modal showing keeps its callback in modalDone_, and EndModal runs it once with the reason:
 * hidden, closed by its page, replaced by a new modal showing, or destroyed.
 */
#include "shell/popup_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "base/ascii_text.h"
#include "shell/layout_file.h"
#include "text/app_path.h"

namespace bv::shell {

namespace {

// The default size before any SetSize call.
constexpr int kWidth = 403;
constexpr int kHeight = 115;

// The primary monitor's work area, else the first monitor's. With no monitor at all, a 1024 by 768
// area at the origin is used.
GdkRectangle WorkArea(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 1024, 768};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace

TExtWB::TExtWB() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The popup holds its own reference to the toplevel. The destructor drops it after destroying
  // the window.
  g_object_ref_sink(window_);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  // Its own web process: a page waiting in a call to the host does not stop the popup's page.
  browser_ = std::make_unique<TBvWB>();
  gtk_container_add(GTK_CONTAINER(window_), browser_->Widget());
  // A press on the window's own area drags it.
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget* w, GdkEventButton* e, void*) -> gboolean {
                     // Only the primary button starts a drag; other presses go on to other
                     // handlers.
                     if (e->button != 1) return FALSE;
                     gtk_window_begin_move_drag(GTK_WINDOW(w), 1, static_cast<int>(e->x_root),
                                                static_cast<int>(e->y_root), e->time);
                     return TRUE;
                   }),
                   nullptr);
  // The page closing itself hides the popup.
  g_signal_connect_swapped(browser_->View(), "close", G_CALLBACK(+[](TExtWB* self) {
                             // Any modal showing ends with kClosedItself first. The window is then
                             // hidden directly rather than through Hide, so the result is not
                             // turned into kHidden.
                             self->EndModal(kClosedItself);
                             gtk_widget_hide(self->window_);
                           }),
                           this);
  // A new view is blank already; loading "about:blank" would leave its address behind while the
  // next page's first request is checked.
  webkit_settings_set_default_charset(webkit_web_view_get_settings(browser_->View()), "utf-8");
}

TExtWB::~TExtWB() {
  // A pending modal callback hears kFreed before the browser and window go away.
  EndModal(kFreed);
  browser_.reset();
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void TExtWB::Pop(const UString& content, const UString& caption) {
  if (!caption.empty()) gtk_window_set_title(GTK_WINDOW(window_), TextToUtf8(caption).c_str());
  gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
  if (StartsWithAsciiNoCase(content, u"javascript:")) {
    // "javascript:" is 11 characters long; the rest of the text is run as script.
    browser_->RunJavaScript(content.substr(11), nullptr);
  } else if (!content.empty() && content.front() == u'/') {
    Load(content);
  } else {
    // Any other text is loaded as HTML with "bv:/" as its base address.
    webkit_web_view_load_html(browser_->View(), TextToUtf8(content).c_str(), "bv:/");
  }
  // Far off to the bottom right: keeping it on screen puts it in the corner.
  wantedLeft_ = wantedTop_ = 100000;
  Show();
  BringToTop();
}

void TExtWB::ShowModal(const UString& url, const UString& caption, std::function<void(int)> done) {
  EndModal(kHidden);  // an earlier modal showing ends as if hidden
  if (!url.empty()) Load(url);
  if (!caption.empty()) gtk_window_set_title(GTK_WINDOW(window_), TextToUtf8(caption).c_str());
  gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
  const GdkRectangle area = WorkArea(window_);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  // Centres in the work area: an area 1920 wide at x 0 with a 403-wide window gives left (1920 -
  // 403) / 2 = 758.
  wantedLeft_ = area.x + (area.width - width) / 2;
  wantedTop_ = area.y + (area.height - height) / 2;
  modalDone_ = std::move(done);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  Show();
  gtk_window_present(GTK_WINDOW(window_));
}

void TExtWB::EndModal(int result) {
  if (!modalDone_) return;
  gtk_window_set_modal(GTK_WINDOW(window_), FALSE);
  // The handler may show the popup modally again.
  std::function<void(int)> done = std::exchange(modalDone_, nullptr);
  done(result);
}

void TExtWB::Load(const UString& url) {
  // Texts starting with "/" are turned into a layer address under the application path; everything
  // else is navigated to as given.
  if (!url.empty() && url.front() == u'/')
    browser_->Navigate(LayerAddress(url, AppPath()));
  else
    browser_->Navigate(url);
}

void TExtWB::ShowAt(int left, int top) {
  wantedLeft_ = left;
  wantedTop_ = top;
  Show();
}

void TExtWB::Show() {
  const bool first = !gtk_widget_get_visible(window_);
  // A window not yet visible is mapped without taking the focus; later showings of a visible
  // window may take it.
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), !first);
  gtk_widget_show_all(window_);
  // A negative coordinate means no wanted position, and the window stays where it is.
  if (wantedLeft_ >= 0 && wantedTop_ >= 0)
    gtk_window_move(GTK_WINDOW(window_), wantedLeft_, wantedTop_);
  KeepOnScreen();
}

void TExtWB::KeepOnScreen() {
  const GdkRectangle area = WorkArea(window_);
  int left = 0, top = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &left, &top);
  // Without a wanted position, the window's current position is clamped instead.
  if (wantedLeft_ >= 0 && wantedTop_ >= 0) {
    left = wantedLeft_;
    top = wantedTop_;
  }
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  // The right and bottom edges are clamped first, then the left and top edges. So a window larger
  // than the area keeps its top-left corner visible.
  if (left + width > area.x + area.width) left = area.x + area.width - width;
  if (top + height > area.y + area.height) top = area.y + area.height - height;
  if (left < area.x) left = area.x;
  if (top < area.y) top = area.y;
  gtk_window_move(GTK_WINDOW(window_), left, top);
  wantedLeft_ = left;
  wantedTop_ = top;
}

void TExtWB::BringToTop() {
  gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
}

void TExtWB::Hide() {
  gtk_widget_hide(window_);
  EndModal(kHidden);
}

void TExtWB::SetAlpha(int alpha) {
  // Maps 0 to 255 onto opacity: 128 gives about 0.502, and values outside the range are clamped
  // first.
  gtk_widget_set_opacity(window_, std::clamp(alpha, 0, 255) / 255.0);
}

void TExtWB::SetSize(int width, int height) {
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // A width or height of zero or less keeps that dimension as it is.
  gtk_window_resize(GTK_WINDOW(window_), width > 0 ? width : w, height > 0 ? height : h);
}

}  // namespace bv::shell
