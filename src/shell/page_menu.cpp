/*
 * Builds the page popup menu from a tree of PageMenuItem values and reports clicks back through
 * callbacks. Add fills the tree two levels deep; ShowAt rebuilds a GTK menu from it on every call,
 * destroying the previous one, and gives each clickable item the index path of its item. A click
 * walks that path through the current tree again and passes the found item to OnClick. Favourites
 * items instead get a sub-menu filled from ListFavourites at show time, whose entries report their
 * address to OnFavouriteClick.
 */
#include "shell/page_menu.h"

#include <gtk/gtk.h>

#include "base/ascii_text.h"

namespace bv::shell {

namespace {

// "&" marks the mnemonic as "_" does in GTK; a literal "_" is doubled.
std::string MnemonicLabel(const UString& caption) {
  // Examples: "&File" gives "_File", "A&&B" gives "A&B", "a_b" gives "a__b"; a lone "&" at the end
  // becomes "_".
  UString label;
  for (size_t i = 0; i < caption.size(); ++i) {
    const char16_t c = caption[i];
    if (c == u'_') {
      label += u"__";
    } else if (c == u'&' && i + 1 < caption.size() && caption[i + 1] == u'&') {
      label += u'&';
      ++i;
    } else {
      label += c == u'&' ? u'_' : c;
    }
  }
  return TextToUtf8(label);
}

struct ClickData {
  TPageMenu* menu;
  std::vector<size_t> path;  // indexes from the top level
};

}  // namespace

struct TPageMenu::FavouriteClick {
  TPageMenu* menu;
  UString url;
};

MenuAction SplitMenuAction(UStringView action, const std::function<bool(UStringView)>& isBrowser) {
  const UString trimmed = TrimText(action);
  const size_t colon = trimmed.find(u':');
  if (colon != UString::npos) {
    // The name is lowered before isBrowser is asked: "Main:go()" with a browser "main" gives
    // script "go()" for "main". A leading colon or an unknown name keeps the trimmed text whole
    // for the calling browser.
    const UString name = AsciiLower(UStringView(trimmed).substr(0, colon));
    if (!name.empty() && isBrowser(name)) return {trimmed.substr(colon + 1), true, name};
  }
  return {trimmed, false, u""};
}

GtkWidget* NewMenuItem(const UString& caption, const UString& iconFile, bool checked,
                       bool enabled) {
  // A caption of "-" becomes a separator; icon, check and enabled state are ignored for it.
  if (caption == u"-") return gtk_separator_menu_item_new();
  GtkWidget* item = checked ? gtk_check_menu_item_new() : gtk_menu_item_new();
  if (checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  // An icon that fails to load is left out without an error; the pixbuf reference is released once
  // the image holds it.
  if (!iconFile.empty())
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_scale(TextToUtf8(iconFile).c_str(), 16, 16,
                                                            TRUE, nullptr)) {
      gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(icon), FALSE, FALSE, 0);
      g_object_unref(icon);
    }
  GtkWidget* label = gtk_label_new_with_mnemonic(MnemonicLabel(caption).c_str());
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  gtk_widget_set_sensitive(item, enabled);
  return item;
}

TPageMenu::TPageMenu() = default;

TPageMenu::~TPageMenu() {
  if (menu_) gtk_widget_destroy(menu_);
}

// Empties the item tree only; a menu already shown stays until the next ShowAt or destruction.
void TPageMenu::Clear() {
  items_.clear();
}

int TPageMenu::Add(PageMenuItem item, int parent) {
  // Only top-level items can be parents; an out-of-range or negative parent adds at the top level.
  // Returned indexes count among siblings, so a child's index is not a valid parent.
  if (parent >= 0 && static_cast<size_t>(parent) < items_.size()) {
    items_[parent].children.push_back(std::move(item));
    return static_cast<int>(items_[parent].children.size()) - 1;
  }
  items_.push_back(std::move(item));
  return static_cast<int>(items_.size()) - 1;
}

GtkWidget* TPageMenu::FavouritesMenu() {
  // Built anew each time the menu shows, so it lists the favourites of that moment; an empty list
  // shows one disabled "(empty)" entry.
  GtkWidget* menu = gtk_menu_new();
  const std::vector<Favourite> list = ListFavourites ? ListFavourites() : std::vector<Favourite>{};
  if (list.empty())
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), NewMenuItem(u"(empty)", u"", false, false));
  for (const Favourite& favourite : list) {
    // A title is shown as written: no "&" of it marks a mnemonic.
    UString caption;
    // Untitled favourites show their address.
    for (char16_t c : favourite.title.empty() ? favourite.url : favourite.title)
      caption += c == u'&' ? UString(u"&&") : UString(1, c);
    GtkWidget* widget = NewMenuItem(caption, u"", false, true);
    // The click data is freed with the signal closure when the item is destroyed.
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(+[](GtkWidget*, FavouriteClick* click) {
          if (click->menu->OnFavouriteClick) click->menu->OnFavouriteClick(click->url);
        }),
        new FavouriteClick{this, favourite.url},
        +[](void* data, GClosure*) { delete static_cast<FavouriteClick*>(data); },
        GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

void TPageMenu::ShowAt(GtkWidget* relativeTo, int screenX, int screenY) {
  // Destroying the previous menu also frees its click data.
  if (menu_) gtk_widget_destroy(menu_);
  menu_ = gtk_menu_new();
  const std::function<void(GtkWidget*, const std::vector<PageMenuItem>&, std::vector<size_t>)>
      fill = [&](GtkWidget* menu, const std::vector<PageMenuItem>& items,
                 std::vector<size_t> path) {
        for (size_t i = 0; i < items.size(); ++i) {
          const PageMenuItem& item = items[i];
          GtkWidget* widget = NewMenuItem(item.caption, item.iconFile, item.checked, item.enabled);
          std::vector<size_t> here = path;
          here.push_back(i);
          // A favourites item gets the favourites sub-menu even if it has children, and is not
          // clickable itself.
          if (item.favourites) {
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), FavouritesMenu());
          } else if (!item.children.empty()) {
            GtkWidget* sub = gtk_menu_new();
            fill(sub, item.children, here);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
          } else if (item.caption != u"-") {
            g_signal_connect_data(
                widget, "activate", G_CALLBACK(+[](GtkWidget*, ClickData* click) {
                  const std::vector<PageMenuItem>* level = &click->menu->items_;
                  const PageMenuItem* found = nullptr;
                  for (size_t index : click->path) {
                    // The path is looked up in the tree as it is at click time; an index no longer
                    // present ends the click without calling OnClick.
                    if (index >= level->size()) return;
                    found = &(*level)[index];
                    level = &found->children;
                  }
                  if (found && click->menu->OnClick) click->menu->OnClick(*found);
                }),
                new ClickData{this, here},
                +[](void* data, GClosure*) { delete static_cast<ClickData*>(data); },
                GConnectFlags(0));
          }
          gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        }
      };
  fill(menu_, items_, {});
  gtk_widget_show_all(menu_);

  GtkWidget* toplevel = relativeTo ? gtk_widget_get_toplevel(relativeTo) : nullptr;
  GdkWindow* window = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
  // Without a top-level window the menu is built but not popped up.
  if (!window) return;
  int originX = 0, originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  // Screen coordinates become window-relative: a point 10 px right of the window's origin gives a
  // 1x1 rectangle at x 10.
  const GdkRectangle at{screenX - originX, screenY - originY, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu_), window, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace bv::shell
