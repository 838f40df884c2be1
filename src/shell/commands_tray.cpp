#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/command_context.h"
#include "shell/favourites.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"
#include "shell/tray_and_keys.h"
#include "text/app_path.h"

namespace bv::shell {

namespace {

// A flag argument that reads as a Boolean: a Boolean, a number or the words true/false.
std::optional<bool> FlagArgument(const CommandContext& c, size_t i) {
  if (!c.Has(i)) return std::nullopt;
  const PageValue& value = c.args[i];
  switch (value.kind()) {
    case PageValue::Kind::kBoolean:
    case PageValue::Kind::kNumber:
      return value.AsBoolean();
    case PageValue::Kind::kText:
      if (EqualsAsciiNoCase(value.AsText(), u"true")) return true;
      if (EqualsAsciiNoCase(value.AsText(), u"false")) return false;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// An icon named in a menu caption: an absolute path, or one in the installation folder.
UString MenuIconFile(const UString& name) {
  namespace fs = std::filesystem;
  const fs::path given(TextToUtf8(name + u".png"));
  const fs::path file = given.is_absolute() ? given : fs::path(TextToUtf8(AppPath())) / given;
  std::error_code error;
  return fs::is_regular_file(file, error) ? Utf8ToText(file.string()) : UString();
}

void ShowPageMenu(CommandContext& c) {
  TPageMenu& menu = c.frame.TrayKeys().popMenu;
  TBVMainFrm& frame = c.frame;
  menu.OnClick = [&frame](const PageMenuItem& item) {
    if (TrimText(item.script).empty()) return;
    if (TBvWB* target = frame.FindBrowser(Utf8ToText(std::to_string(item.targetBrowser))))
      target->RunJavaScript(item.script, nullptr);
  };
  menu.ListFavourites = [] { return ReadFavourites(FavouritesFile()); };
  menu.OnFavouriteClick = [&frame](const UString& url) {
    CallEventHandler(frame, u"onFavClick", {url});
  };
  int x = 0, y = 0;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  if (c.argc() >= 3) {
    x = static_cast<int>(c.args[1].AsInteger(0));
    y = static_cast<int>(c.args[2].AsInteger(0));
    if (!(c.argc() >= 4 && c.args[3].AsBoolean())) {
      // Relative to the calling page's view.
      GtkWidget* view = c.sender.Widget();
      int originX = 0, originY = 0;
      if (GdkWindow* window = gtk_widget_get_window(view)) {
        gdk_window_get_origin(window, &originX, &originY);
        GtkAllocation at;
        gtk_widget_get_allocation(view, &at);
        if (!gtk_widget_get_has_window(view)) originX += at.x, originY += at.y;
      }
      x += originX;
      y += originY;
    }
  }
  menu.ShowAt(c.sender.Widget(), x, y);
}

}  // namespace

namespace commands {

// menu("init") | menu("show", [x, y, [screen]]) | menu(caption, [action], [parent], [enabled],
// [checked]) -> the item's index among its siblings.
void Menu(CommandContext& c) {
  if (c.argc() == 0) return;
  const UString first = c.Text(0);
  if (first == u"init") {
    c.frame.TrayKeys().popMenu.Clear();
    return;
  }
  if (first == u"show") {
    ShowPageMenu(c);
    return;
  }
  PageMenuItem item;
  item.caption = first;
  if (const size_t bar = first.find(u'|'); bar != UString::npos) {
    item.iconFile = MenuIconFile(first.substr(0, bar));
    item.caption = first.substr(bar + 1);
  }
  // "fav": the favourites as a sub-menu, whose clicks go to "onFavClick".
  const UString action = c.Text(1);
  item.targetBrowser = TBrowserRegistry::IdentityOf(c.sender);
  item.favourites = action == u"fav";
  if (!item.favourites) {
    const MenuAction split = SplitMenuAction(
        action, [&](UStringView name) { return c.frame.FindBrowser(name) != nullptr; });
    item.script = split.script;
    if (split.otherBrowser)
      item.targetBrowser = TBrowserRegistry::IdentityOf(*c.frame.FindBrowser(split.browserName));
  }
  const int parent = c.argc() >= 3 ? static_cast<int>(c.args[2].AsInteger(-1)) : -1;
  if (c.Has(3)) item.enabled = c.args[3].AsBoolean();
  if (c.Has(4)) item.checked = c.args[4].AsBoolean();
  c.result = PageValue::Integer(c.frame.TrayKeys().popMenu.Add(std::move(item), parent));
}

// addtraymenu(key, caption, action, [enabled], [checked], [parent key]): the hub's tray only.
void AddTrayMenu(CommandContext& c) {
  if (!c.frame.IsHub() || c.argc() < 3) return;
  TrayAndKeys& tray = c.frame.TrayKeys();
  AddTrayEntry(tray.trayEntries, c.Text(0), c.Text(1), c.Text(2), FlagArgument(c, 3),
               FlagArgument(c, 4),
               c.argc() >= 6 ? std::optional<UString>(c.Text(5)) : std::nullopt);
  if (tray.onTrayEntriesChanged) tray.onTrayEntriesChanged();
}

void DelTrayMenu(CommandContext& c) {
  if (c.argc() == 0) return;
  TrayAndKeys& tray = c.frame.TrayKeys();
  DeleteTrayEntry(tray.trayEntries, c.Text(0));
  if (tray.onTrayEntriesChanged) tray.onTrayEntriesChanged();
}

// Kept for pages that call it: the tray menu is built from the entries alone.
void TrayMenu(CommandContext&) {}

// registerhotkey(function, key text): a record for the same key text is replaced.
void RegisterHotKey(CommandContext& c) {
  if (c.argc() < 2) return;
  const UString keyText = c.Text(1);
  c.frame.TrayKeys().hotKeys[keyText] = {keyText, TBrowserRegistry::IdentityOf(c.sender),
                                         c.Text(0)};
}

}  // namespace commands

}  // namespace bv::shell
