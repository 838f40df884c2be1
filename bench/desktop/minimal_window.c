/* The peer of the desktop benchmark: the least a WebKitGTK program needs to show a page in a
 * window. Prints "shown" once the page has been painted, then runs until killed. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static gboolean painted_reported = FALSE;

static void on_painted(GObject *view, GAsyncResult *result, gpointer data) {
  (void)data;
  JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                          result, NULL);
  if (value) g_object_unref(value);
  printf("shown\n");
  fflush(stdout);
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED || painted_reported) return;
  painted_reported = TRUE;
  webkit_web_view_call_async_javascript_function(
      view,
      "await new Promise(function (painted) {"
      " requestAnimationFrame(function () { requestAnimationFrame(painted); }); });",
      -1, NULL, NULL, NULL, NULL, on_painted, NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 765, 500);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
