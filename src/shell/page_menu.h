// The page popup menu ("menu"): items pages add one by one (with an icon, a sub-menu level and a
// target browser each), shown at the pointer or at a point; a click runs the item's script in
// its target browser. An item may instead open the favourites.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/ustring.h"
#include "shell/favourites.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

struct PageMenuItem {
  UString caption;
  UString iconFile;  // a PNG, empty for none
  UString script;
  int targetBrowser = 0;  // identity number
  bool enabled = true;
  bool checked = false;
  bool favourites = false;  // a sub-menu of the favourites, read when the menu shows
  std::vector<PageMenuItem> children;
};

// An item's action and target: "name:rest" runs rest in the registered browser `name` (lower
// case) when there is one; anything else runs whole in the calling browser.
struct MenuAction {
  UString script;
  bool otherBrowser = false;
  UString browserName;
};
MenuAction SplitMenuAction(UStringView action, const std::function<bool(UStringView)>& isBrowser);

class TPageMenu {
 public:
  TPageMenu();
  ~TPageMenu();
  TPageMenu(const TPageMenu&) = delete;
  TPageMenu& operator=(const TPageMenu&) = delete;

  void Clear();
  // Adds an item at the top level, or under top-level item `parent` when that index exists;
  // answers its index among its siblings.
  int Add(PageMenuItem item, int parent);
  const std::vector<PageMenuItem>& Items() const { return items_; }

  // Pops up at the screen point (`relativeTo` gives the window whose menu it is).
  void ShowAt(GtkWidget* relativeTo, int screenX, int screenY);

  // A click on an item: its script and target browser.
  std::function<void(const PageMenuItem& item)> OnClick;
  // What a favourites item lists, and a click on one of them.
  std::function<std::vector<Favourite>()> ListFavourites;
  std::function<void(const UString& url)> OnFavouriteClick;

 private:
  struct FavouriteClick;
  GtkWidget* FavouritesMenu();

  GtkWidget* menu_ = nullptr;
  std::vector<PageMenuItem> items_;
};

// A GTK menu item with an optional 16x16 icon, a check mark and a caption whose "&" marks the
// mnemonic; used by the tray menu too.
GtkWidget* NewMenuItem(const UString& caption, const UString& iconFile, bool checked, bool enabled);

}  // namespace bv::shell
