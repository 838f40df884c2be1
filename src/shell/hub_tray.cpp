/*
 * Puts the hub in the tray through an app indicator whose GTK menu is built from the running apps,
 * their titles and the pages' tray entries, and sends menu clicks, the middle click and a global
 * F10 key on to the app processes or the system layer. The constructor creates the indicator,
 * hooks the frame's entries-changed callback, builds the menu once and then refreshes it every
 * second. RefreshMenu flattens the wanted menu into one text and rebuilds the GTK widgets only
 * when that text differs from the one shown. The timer and the callback both call back into this
 * object, so the destructor removes them before it drops the indicator.
 */
#include "shell/hub_tray.h"

#include <gtk/gtk.h>
#include <keybinder.h>
#include <libayatana-appindicator/app-indicator.h>

#include <iostream>
#include <string>

#include "shell/app_processes.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"
#include "shell/page_menu.h"
#include "shell/tray_menu.h"
#include "text/app_path.h"
#include "text/program_version.h"

// Last: X11 defines names that clash with ours.
#include <gdk/gdkx.h>

namespace bv::shell {

namespace {

// How often the menu is checked against the running apps, in milliseconds.
constexpr unsigned kRefreshMs = 1000;
// Shown in a dialog and written to stderr when F10 cannot be bound.
constexpr char kF10Failed[] = "注册软件[最小化]按键F10失败!";

// What the menu shows, as one text: a change means a rebuild.
UString MenuText(const std::vector<TrayMenuItem>& items) {
  // Nested items are flattened recursively, so a change at any depth changes the whole text.
  UString text;
  for (const TrayMenuItem& item : items) {
    // \x1 ends the caption, \x2 ends the two flags and \x3 ends the item after its children; for
    // example an enabled, unchecked item "A" with script "s" and no children gives
    // "A\x1s10\x2\x3".
    text += item.caption + u'\x1' + item.script + (item.enabled ? u"1" : u"0") +
            (item.checked ? u"1" : u"0") + u'\x2' + MenuText(item.children) + u'\x3';
  }
  return text;
}

// One per clickable item, owned by its signal connection; it carries the script beyond the loop
// that built the menu.
struct ItemClick {
  HubTray* tray;
  UString script;
};

// Items with children get a submenu and no click handler; separators get neither.
void FillMenu(GtkWidget* menu, const std::vector<TrayMenuItem>& items, HubTray* tray) {
  for (const TrayMenuItem& item : items) {
    GtkWidget* widget = NewMenuItem(item.caption, u"", item.checked, item.enabled);
    if (!item.children.empty()) {
      GtkWidget* sub = gtk_menu_new();
      FillMenu(sub, item.children, tray);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
    } else if (!item.IsSeparator()) {
      // The destroy notify deletes the ItemClick when the handler is disconnected or the widget
      // goes.
      g_signal_connect_data(
          widget, "activate",
          G_CALLBACK(+[](GtkWidget*, ItemClick* click) { click->tray->Click(click->script); }),
          new ItemClick{tray, item.script},
          +[](void* data, GClosure*) { delete static_cast<ItemClick*>(data); }, GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
}

}  // namespace

// The GTK and indicator objects, kept out of the header.
struct HubTray::Native {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GtkWidget* toggle = nullptr;  // the middle click's target, out of sight
};

HubTray::HubTray(TBVMainFrm& frame, AppProcesses& processes,
                 std::function<void(const UString& javaScript)> runInSystemLayer)
    : native_(std::make_unique<Native>()),
      frame_(frame),
      processes_(processes),
      runInSystemLayer_(std::move(runInSystemLayer)) {
  // The icon by its absolute file name: with an icon theme folder instead, the library's
  // fallback icon reads past the end of the theme's search path.
  const std::string icon = TextToUtf8(AppPath() + u"system/brivet.png");
  native_->indicator =
      app_indicator_new("brivet", icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(native_->indicator, TextToUtf8(u"Brivet " + FileVersionText()).c_str());
  app_indicator_set_status(native_->indicator, APP_INDICATOR_STATUS_ACTIVE);
  // A change in the pages' entries rebuilds the menu at once instead of at the next tick.
  frame_.TrayKeys().onTrayEntriesChanged = [this] { RefreshMenu(); };
  RefreshMenu();
  // Apps starting or stopping change RunningApps without any callback here, so the timer polls for
  // them.
  timer_ = g_timeout_add(
      kRefreshMs,
      +[](void* self) -> gboolean {
        static_cast<HubTray*>(self)->RefreshMenu();
        return G_SOURCE_CONTINUE;
      },
      this);
  BindF10();
}

HubTray::~HubTray() {
  // The timer and the callback both hold `this`; they are removed before the object's other parts
  // go.
  if (timer_) g_source_remove(timer_);
  frame_.TrayKeys().onTrayEntriesChanged = nullptr;
  if (native_->indicator) g_object_unref(native_->indicator);
}

void HubTray::BindF10() {
  GdkDisplay* display = gdk_display_get_default();
  // keybinder grabs keys through X, so on any other display no global key is bound.
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    std::cerr << "brivet: F10 hides and restores the apps only under X11; this session has no "
                 "global key for it.\n";
    return;
  }
  keybinder_init();
  const bool bound = keybinder_bind(
      "F10", +[](const char*, void* self) { static_cast<HubTray*>(self)->ToggleTray(); }, this);
  if (bound) return;
  // Said without stopping the start: the hub works on without the key.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", kF10Failed);
  // The dialog is not modal; destroying it on its response frees it however it is closed.
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
  std::cerr << "brivet: " << kF10Failed << "\n";
}

void HubTray::RefreshMenu() {
  const std::map<UString, int> apps = processes_.RunningApps();
  const std::vector<TrayMenuItem> items =
      BuildTrayMenu(apps, processes_.AppTitles(), frame_.TrayKeys().trayEntries);
  UString text = MenuText(items);
  // A null menu means the first call, which must build even when the text equals the empty
  // shownMenu_.
  if (native_->menu && text == shownMenu_) return;
  shownMenu_ = std::move(text);
  // Pages may add their entries now; they come with the next refresh.
  CallEventHandler(frame_, u"onTrayMenu", {Utf8ToText(std::to_string(apps.size()))});

  GtkWidget* menu = gtk_menu_new();
  FillMenu(menu, items, this);
  // The middle click toggles; a hidden item is its target.
  native_->toggle = gtk_menu_item_new_with_label("toggle");
  g_signal_connect_swapped(native_->toggle, "activate",
                           G_CALLBACK(+[](HubTray* self) { self->ToggleTray(); }), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), native_->toggle);
  gtk_widget_show_all(menu);
  // Hidden after show_all, which would otherwise show it with the other items.
  gtk_widget_hide(native_->toggle);
  app_indicator_set_menu(native_->indicator, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(native_->indicator, native_->toggle);
  // Stored last, so a null menu still marks a first build if anything above returns early.
  native_->menu = menu;
}

void HubTray::ToggleTray() {
  // With no app running there is nothing to hide, so the toggle opens the default app and inTray_
  // is left as it is.
  if (processes_.RunningApps().empty()) {
    runInSystemLayer_(u"external.app('default','default');");
    return;
  }
  inTray_ = !inTray_;
  // inTray_ is the hub's own record of the last toggle; every running app gets the same message.
  processes_.SendAll(inTray_ ? u"TRAY_MIN" : u"TRAY_RESTORE", u"");
}

void HubTray::Click(const UString& script) {
  // The script text decides the action; an unknown one yields kNothing and the click is ignored.
  const TrayClick click = ClassifyTrayClick(script);
  switch (click.kind) {
    case TrayClick::kNothing:
      break;
    case TrayClick::kQuit:
      // The app processes are closed before the hub frame closes.
      processes_.CloseAll();
      frame_.Close();
      break;
    case TrayClick::kClose:
      processes_.SendAll(u"CLOSE", u"");
      break;
    case TrayClick::kMin:
      processes_.SendAll(u"TRAY_MIN", u"");
      break;
    case TrayClick::kRestore:
      processes_.SendAll(u"TRAY_RESTORE", u"");
      break;
    case TrayClick::kFront:
      // Only the app named by click.text is brought to the front.
      processes_.Send(click.text, u"FRONT", u"");
      break;
    case TrayClick::kScript:
      runInSystemLayer_(click.text);
      break;
  }
}

}  // namespace bv::shell
