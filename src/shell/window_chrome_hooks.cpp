/*
 * Wires GTK signals on a page's browser widget to window behaviour. Each left press runs a script
 * that inspects the element under the pointer, and the page's answer decides whether the window
 * moves, resizes or maximises. A move starts only once the pointer passes GTK's drag threshold.
 * Key presses are matched against the process's hot keys and call the page function in the
 * matching browser. Dropped files are offered one at a time to the page's onDropFile handler, and
 * the caption's page buttons become onSystemBtn events.
 */
#include "shell/window_chrome_hooks.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "browser/bv_web.h"
#include "shell/caption.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"
#include "shell/tray_and_keys.h"

namespace bv::shell {

namespace {

// Walks from the element under (X, Y) up its parents: a form control stops the walk, move="0"
// stops it, move="1" moves the window; otherwise the last resize cursor read on a marked element
// resizes it.
constexpr char kWalkScript[] =
    "var e = document.elementFromPoint(%d, %d), cursor = '';"
    "for (; e && e.nodeType === 1; e = e.parentElement) {"
    "  var tag = e.tagName.toUpperCase();"
    "  if (tag === 'INPUT' || tag === 'SELECT' || tag === 'BUTTON') return '';"
    "  if (!e.hasAttribute('move')) continue;"
    "  cursor = (e.style.cursor || '').toLowerCase();"
    "  var move = e.getAttribute('move');"
    "  if (move === '0') return '';"
    "  if (move === '1') return 'move';"
    "}"
    "return cursor === 'se-resize' || cursor === 'nw-resize' ? 'resize' : '';";

struct DragState {
  TBvWB* browser = nullptr;
  std::function<GtkWindow*(bool doubleClick)> target;
  bool held = false;   // button 1 is down since the last press
  bool armed = false;  // the page said "move": it starts once the pointer leaves the press
  int pressX = 0, pressY = 0;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

UString WalkAt(double x, double y) {
  // The 32 spare bytes leave room for the two numbers that replace the two "%d".
  char script[sizeof kWalkScript + 32];
  std::snprintf(script, sizeof script, kWalkScript, static_cast<int>(x), static_cast<int>(y));
  return Utf8ToText(script);
}

void ToggleMaximized(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A widget that is not yet realised has no GdkWindow and is maximised.
  if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_MAXIMIZED))
    gtk_window_unmaximize(window);
  else
    gtk_window_maximize(window);
}

// The press reaches the page as well: the page's answer decides only what the window does.
gboolean OnPress(GtkWidget*, GdkEventButton* event, DragState* state) {
  if (event->button != 1) return FALSE;
  const bool doubleClick = event->type == GDK_2BUTTON_PRESS;
  // Only single and double presses count; a triple press is ignored.
  if (event->type != GDK_BUTTON_PRESS && !doubleClick) return FALSE;
  state->held = true;
  state->armed = false;
  state->pressX = static_cast<int>(event->x);
  state->pressY = static_cast<int>(event->y);
  const int rootX = static_cast<int>(event->x_root), rootY = static_cast<int>(event->y_root);
  const guint32 time = event->time;
  // The answer arrives later; the weak pointer lets the callback see that the widget and its state
  // were destroyed meanwhile.
  std::weak_ptr<bool> alive = state->alive;
  state->browser->RunJavaScript(WalkAt(event->x, event->y), [state, alive, doubleClick, rootX,
                                                             rootY, time](const PageValue& answer) {
    if (alive.expired()) return;
    const UString action = answer.AsText();
    // target decides for each click which window, if any, takes the action.
    GtkWindow* window = state->target(doubleClick);
    if (!window || action.empty()) return;
    if (doubleClick) {
      if (action == u"move") ToggleMaximized(window);
      return;
    }
    // A release before the answer arrives cancels the move or resize.
    if (!state->held) return;
    if (action == u"move") {
      // Not at once: a window manager's move would take the second click of a double click.
      state->armed = true;
    } else if (action == u"resize") {
      state->held = false;
      // The resize always uses the south-east edge, whichever corner cursor the page showed.
      gtk_window_begin_resize_drag(window, GDK_WINDOW_EDGE_SOUTH_EAST, 1, rootX, rootY, time);
    }
  });
  return FALSE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, DragState* state) {
  // Nothing happens unless the page armed a move and button 1 is still down.
  if (!state->armed || !(event->state & GDK_BUTTON1_MASK)) return FALSE;
  if (!gtk_drag_check_threshold(widget, state->pressX, state->pressY, static_cast<int>(event->x),
                                static_cast<int>(event->y)))
    return FALSE;
  // Both flags are cleared, so one press starts at most one move.
  state->armed = false;
  state->held = false;
  if (GtkWindow* window = state->target(false))
    gtk_window_begin_move_drag(window, 1, static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
  return FALSE;
}

gboolean OnRelease(GtkWidget*, GdkEventButton* event, DragState* state) {
  if (event->button == 1) state->held = state->armed = false;
  return FALSE;
}

}  // namespace

void HookHtmlWindowDrag(TBvWB& browser, std::function<GtkWindow*(bool doubleClick)> target) {
  // The widget owns the state through its object data and deletes it with itself, which also
  // expires alive.
  auto* state = new DragState{&browser, std::move(target)};
  GtkWidget* widget = browser.Widget();
  g_object_set_data_full(
      G_OBJECT(widget), "bv-html-drag", state,
      +[](void* data) { delete static_cast<DragState*>(data); });
  g_signal_connect(widget, "button-press-event", G_CALLBACK(OnPress), state);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), state);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(OnRelease), state);
}

namespace {

struct KeysAndDrops {
  TBVMainFrm* frame;
  TBvWB* browser;
};

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, KeysAndDrops* hook) {
  const HotKeys& keys = hook->frame->TrayKeys().hotKeys;
  if (keys.empty()) return FALSE;
  const HotKeyPress press{event->keyval, (event->state & GDK_CONTROL_MASK) != 0,
                          (event->state & GDK_MOD1_MASK) != 0,
                          (event->state & GDK_SHIFT_MASK) != 0};
  const TBvHotkey* key = MatchHotKey(keys, press);
  if (!key) return FALSE;
  // The hot key's browser number is looked up as text among the frame's browsers.
  TBvWB* browser = hook->frame->FindBrowser(Utf8ToText(std::to_string(key->browser)));
  if (!browser) return FALSE;
  browser->CallPageFunction(key->function, {key->keyText}, nullptr);
  // TRUE consumes the key, so the page does not also receive it.
  return TRUE;
}

// One file after the other: the next only once the page has answered for this one.
void OfferDroppedFile(TBVMainFrm& frame, std::shared_ptr<std::vector<UString>> files,
                      size_t index) {
  // A true answer stops the chain: with three files, true for file 1 leaves file 2 unoffered.
  if (index >= files->size()) return;
  CallEventHandler(frame, u"onDropFile", {(*files)[index], Utf8ToText(std::to_string(index))},
                   [&frame, files, index](const PageValue& answer) {
                     if (answer.AsBoolean()) return;
                     OfferDroppedFile(frame, files, index + 1);
                   });
}

void OnDropReceived(GtkWidget* widget, GdkDragContext*, int, int, GtkSelectionData* data, guint,
                    guint, KeysAndDrops* hook) {
  // Ours alone: the view would open the file as a page.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto files = std::make_shared<std::vector<UString>>();
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri; ++uri)
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        files->push_back(Utf8ToText(path));
        g_free(path);
      }
    g_strfreev(uris);
  }
  OfferDroppedFile(*hook->frame, files, 0);
}

}  // namespace

void HookHotKeysAndDrops(TBVMainFrm& frame, TBvWB& browser) {
  auto* hook = new KeysAndDrops{&frame, &browser};
  GtkWidget* widget = browser.Widget();
  g_object_set_data_full(
      G_OBJECT(widget), "bv-keys-drops", hook,
      +[](void* data) { delete static_cast<KeysAndDrops*>(data); });
  g_signal_connect(widget, "key-press-event", G_CALLBACK(OnKeyPress), hook);
  // The hub and popup browsers get hot keys but no file drops.
  if (frame.IsHub() || frame.PopupOf(browser)) return;
  static GtkTargetEntry uris{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_dest_set(
      widget, GTK_DEST_DEFAULT_ALL, &uris, 1,
      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(widget, "drag-data-received", G_CALLBACK(OnDropReceived), hook);
}

void HookCaptionPageButtons(TBVMainFrm& frame, TCaption& caption) {
  caption.OnPageButton = [&frame](UStringView button, int x, int y) {
    // iskin and ireport have their own events, every other button goes to onSystemBtn5, and each
    // event gets the click's x and y as text.
    const UString event = button == u"iskin"     ? u"onSystemBtn3"
                          : button == u"ireport" ? u"onSystemBtn4"
                                                 : u"onSystemBtn5";
    CallEventHandler(frame, event, {Utf8ToText(std::to_string(x)), Utf8ToText(std::to_string(y))});
  };
}

}  // namespace bv::shell
