/*
 * Draws a title bar above a window's content and handles its pointer input. It paints the theme's
 * background tile, caption buttons with hover pictures, the app icon and the window title. Wrap
 * turns off the system decoration and stacks the drawn bar over the content. Motion, crossing and
 * press signals then track the hovered button, start window moves and run the minimise, maximise,
 * close or page buttons. The destroy handler clears the widget pointers, so the destructor
 * disconnects only from widgets that still exist.
 */
#include "shell/caption.h"

#include <gtk/gtk.h>

#include <cmath>

#include "text/app_path.h"

namespace bv::shell {

namespace {

constexpr int kIconLeft = 6, kIconTop = 3, kIconSize = 23;
constexpr int kTitleLeft = 35;

// A hovered imax on a maximized window asks for "irestoreActive"; a plain one asks for "irestore".
UString ButtonPictureName(int index, bool maximized, bool hovered) {
  UString name = kCaptionButtons[index];
  if (name == u"imax" && maximized) name = u"irestore";
  if (hovered) name += u"Active";
  return name;
}

}  // namespace

TCaption::TCaption(GtkWidget* window, TBvTheme& theme) : window_(window), theme_(theme) {
  // A missing file leaves icon_ null, and then the window gets no icon and Paint draws none.
  icon_ = gdk_pixbuf_new_from_file(TextToUtf8(AppPath() + u"system/brivet.png").c_str(), nullptr);
  if (icon_) gtk_window_set_icon(GTK_WINDOW(window_), icon_);
  // After destruction the widgets are gone, so both pointers are cleared and the destructor skips
  // disconnecting.
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](TCaption* self) {
                             self->window_ = nullptr;
                             self->area_ = nullptr;
                           }),
                           this);
}

TCaption::~TCaption() {
  if (window_) {
    if (area_) g_signal_handlers_disconnect_by_data(area_, this);  // never wrapped: no area
    g_signal_handlers_disconnect_by_data(window_, this);
  }
  if (icon_) g_object_unref(icon_);
}

GtkWidget* TCaption::Wrap(GtkWidget* content) {
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  area_ = gtk_drawing_area_new();
  gtk_widget_set_size_request(area_, -1, kCaptionHeight);
  // A drawing area delivers these events only when its event mask asks for them.
  gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                                   GDK_ENTER_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK);
  g_signal_connect_swapped(area_, "draw", G_CALLBACK(+[](TCaption* self, cairo_t* cr) -> gboolean {
                             self->Paint(cr);
                             return TRUE;
                           }),
                           this);
  g_signal_connect_swapped(area_, "motion-notify-event",
                           G_CALLBACK(+[](TCaption* self, GdkEventMotion* event) -> gboolean {
                             const int x = static_cast<int>(event->x);
                             const int y = static_cast<int>(event->y);
                             self->SetHover(self->ButtonAt(x, y));
                             // A move starts only after a press on the bar's empty part, with
                             // button 1 still held, once the pointer passes GTK's drag threshold.
                             // dragFrom_ is cleared first, so one press starts at most one move.
                             if (self->dragFrom_ && (event->state & GDK_BUTTON1_MASK) &&
                                 gtk_drag_check_threshold(self->area_, self->dragFrom_->first,
                                                          self->dragFrom_->second, x, y)) {
                               self->dragFrom_.reset();
                               gtk_window_begin_move_drag(
                                   GTK_WINDOW(self->window_), 1, static_cast<int>(event->x_root),
                                   static_cast<int>(event->y_root), event->time);
                             }
                             return FALSE;
                           }),
                           this);
  // A pointer that jumps onto a button sends only the crossing.
  g_signal_connect_swapped(
      area_, "enter-notify-event",
      G_CALLBACK(+[](TCaption* self, GdkEventCrossing* event) -> gboolean {
        self->SetHover(self->ButtonAt(static_cast<int>(event->x), static_cast<int>(event->y)));
        return FALSE;
      }),
      this);
  g_signal_connect_swapped(area_, "button-release-event",
                           G_CALLBACK(+[](TCaption* self, GdkEvent*) -> gboolean {
                             // A release before the threshold is passed drops the pending move, so
                             // a plain click never starts one.
                             self->dragFrom_.reset();
                             return FALSE;
                           }),
                           this);
  g_signal_connect_swapped(area_, "leave-notify-event",
                           G_CALLBACK(+[](TCaption* self, GdkEvent*) -> gboolean {
                             self->SetHover(-1);
                             return FALSE;
                           }),
                           this);
  g_signal_connect_swapped(
      area_, "button-press-event", G_CALLBACK(+[](TCaption* self, GdkEventButton* e) -> gboolean {
        // GTK sends plain presses before a GDK_2BUTTON_PRESS, so a double click reaches Press as
        // single clicks followed by one with clicks 2.
        const int clicks = e->type == GDK_2BUTTON_PRESS ? 2 : e->type == GDK_BUTTON_PRESS ? 1 : 0;
        if (clicks == 0) return TRUE;  // the triple click
        return self->Press(static_cast<int>(e->button), clicks, e->x, e->y);
      }),
      this);
  g_signal_connect_swapped(window_, "notify::title",
                           G_CALLBACK(+[](TCaption* self) { self->Repaint(); }), this);
  // The restore picture follows the window's state.
  g_signal_connect_swapped(window_, "window-state-event",
                           G_CALLBACK(+[](TCaption* self, GdkEvent*) -> gboolean {
                             self->Repaint();
                             return FALSE;
                           }),
                           this);

  // The bar keeps its fixed height at the top, and the content fills the rest.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), area_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
  return box;
}

void TCaption::Repaint() {
  if (area_) gtk_widget_queue_draw(area_);
}

void TCaption::SetFullScreen(bool on) {
  fullScreen_ = on;
  // When Wrap was never called area_ is null, and only the window's state changes.
  if (area_) gtk_widget_set_visible(area_, !on);
  if (on)
    gtk_window_fullscreen(GTK_WINDOW(window_));
  else
    gtk_window_unfullscreen(GTK_WINDOW(window_));
}

bool TCaption::Maximized() const {
  GdkWindow* window = gtk_widget_get_window(window_);
  // A window that is not yet realised has no GdkWindow, and it counts as not maximized.
  return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_MAXIMIZED);
}

void TCaption::ToggleMaximized() {
  if (Maximized())
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
}

int TCaption::ButtonAt(int x, int y) {
  // Hit-testing uses the rectangles Paint uses, at the bar's current width. The vertical span
  // starts at ButtonTop and is as tall as the rectangle, with edges included: ButtonTop 4 and a
  // 20-pixel rectangle accept y from 4 to 24.
  const int width = gtk_widget_get_allocated_width(area_);
  for (int i = 0; i < kCaptionButtonCount; ++i) {
    const auto rect = theme_.ButtonRect(i, width);
    if (rect && x >= rect->left && x <= rect->right && y >= theme_.ButtonTop() &&
        y <= theme_.ButtonTop() + (rect->bottom - rect->top))
      return i;
  }
  return -1;
}

void TCaption::SetHover(int index) {
  if (index == hover_) return;
  hover_ = index;
  Repaint();
}

bool TCaption::Press(int button, int clicks, double x, double y) {
  const int index = ButtonAt(static_cast<int>(x), static_cast<int>(y));
  const UString name = index >= 0 ? kCaptionButtons[index] : u"";
  // A right click on a button only brings the window forward. Elsewhere it returns false, so the
  // event goes on to other handlers.
  if (button == 3) {
    if (index < 0) return FALSE;
    gtk_window_present(GTK_WINDOW(window_));
    return TRUE;
  }
  if (button != 1) return FALSE;
  dragFrom_.reset();
  // A double click on close ends at once through OnEndNow, and one on the empty bar toggles
  // maximised. On other buttons it is swallowed.
  if (clicks == 2) {
    if (name == u"iclose" && OnEndNow) OnEndNow();
    if (index < 0) ToggleMaximized();
    return TRUE;
  }
  if (index < 0) {
    // The move starts once the pointer leaves the press, so that a double click stays one.
    dragFrom_ = {static_cast<int>(x), static_cast<int>(y)};
    return TRUE;
  }
  SetHover(-1);
  if (name == u"imin") {
    gtk_window_iconify(GTK_WINDOW(window_));
  } else if (name == u"imax") {
    ToggleMaximized();
    gtk_window_present(GTK_WINDOW(window_));
  } else if (name == u"iclose") {
    gtk_window_close(GTK_WINDOW(window_));
  } else if (OnPageButton) {
    // Below the button, in screen coordinates.
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(area_), &originX, &originY);
    const auto rect = theme_.ButtonRect(index, gtk_widget_get_allocated_width(area_));
    // This rect is the one ButtonAt just matched. The callback gets the button's name and its
    // screen lower-left corner: bar origin 100,50 with rect left 300 and bottom 28 gives 400,78.
    OnPageButton(name, originX + rect->left, originY + rect->bottom);
  }
  return TRUE;
}

void TCaption::Paint(void* cairo) {
  cairo_t* cr = static_cast<cairo_t*>(cairo);
  const int width = gtk_widget_get_allocated_width(area_);
  const int height = gtk_widget_get_allocated_height(area_);

  // The background picture is repeated across the whole bar; without one the bar is filled light
  // grey.
  if (GdkPixbuf* background = theme_.Background()) {
    cairo_save(cr);
    gdk_cairo_set_source_pixbuf(cr, background, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
  } else {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_paint(cr);
  }

  const bool maximized = Maximized();
  for (int i = 0; i < kCaptionButtonCount; ++i) {
    const auto rect = theme_.ButtonRect(i, width);
    if (!rect) continue;
    // A missing hover picture falls back to the plain one. A button with neither is not drawn, yet
    // ButtonAt still finds it.
    GdkPixbuf* picture = theme_.ButtonPicture(ButtonPictureName(i, maximized, i == hover_));
    if (!picture) picture = theme_.ButtonPicture(ButtonPictureName(i, maximized, false));
    if (!picture) continue;
    gdk_cairo_set_source_pixbuf(cr, picture, rect->left, theme_.ButtonTop());
    cairo_paint(cr);
  }

  if (icon_) {
    cairo_save(cr);
    cairo_translate(cr, kIconLeft, kIconTop);
    // The icon is drawn 23 by 23 pixels at 6,3 whatever the file's size.
    cairo_scale(cr, double(kIconSize) / gdk_pixbuf_get_width(icon_),
                double(kIconSize) / gdk_pixbuf_get_height(icon_));
    gdk_cairo_set_source_pixbuf(cr, icon_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  PangoLayout* layout = gtk_widget_create_pango_layout(area_, title ? title : "");
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  const std::int32_t color = theme_.CaptionColor();  // 0x00BBGGRR
  cairo_set_source_rgb(cr, (color & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0,
                       ((color >> 16) & 0xff) / 255.0);
  // The title starts at x 35, right of the icon, and is centred vertically. A 30-pixel bar with
  // 17-pixel text gives 6.5, which rounds to y 7.
  cairo_move_to(cr, kTitleLeft, std::lround((height - textHeight) / 2.0));
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace bv::shell
