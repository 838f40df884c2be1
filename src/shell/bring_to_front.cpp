#include "shell/bring_to_front.h"

#include <gtk/gtk.h>

namespace bv::shell {

void BringToFront(GtkWidget* window) {
  if (!window) return;
  gtk_window_deiconify(GTK_WINDOW(window));
  gtk_widget_show(window);
  // A window unmapped behind GTK's back still counts as visible to GTK: map it again directly.
  if (GdkWindow* own = gtk_widget_get_window(window)) {
    gdk_window_show(own);
    gdk_window_raise(own);
  }
  // Keep-above for a moment lifts it over windows that keep themselves on top.
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(window), FALSE);
  gtk_window_present_with_time(GTK_WINDOW(window), GDK_CURRENT_TIME);
}

}  // namespace bv::shell
