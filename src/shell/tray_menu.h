// The hub's tray menu: the running apps first, then the entries pages add (addtraymenu), shown
// in passes by the number their key starts with; and what a click on an item does.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "base/ustring.h"

namespace bv::shell {

struct TTrayMenuObj {
  UString action;
  UString key;
  UString caption;
  bool enabled = true;
  bool checked = false;
  std::map<UString, TTrayMenuObj> children;  // by lower-case key
};

using TrayEntries = std::map<UString, TTrayMenuObj>;  // top level, by lower-case key

// addtraymenu(key, caption, action, [enabled], [checked], [parent key]): with a parent key the
// entry goes under that top-level entry (none: nothing happens). Absent flags are given as
// nullopt and keep their defaults (enabled, not checked).
void AddTrayEntry(TrayEntries& entries, UStringView key, UStringView caption, UStringView action,
                  std::optional<bool> enabled, std::optional<bool> checked,
                  std::optional<UString> parentKey);
// deltraymenu(key): the top-level entries of that key (ignoring case) with their children.
void DeleteTrayEntry(TrayEntries& entries, UStringView key);

// The pass an entry shows in: the number of its key's first two characters, else of its first
// one; nullopt for a key that starts with no digit (never shown).
std::optional<int> TrayPosition(UStringView key);

struct TrayMenuItem {
  UString caption;  // "-" for a separator
  UString script;   // what a click does
  bool enabled = true;
  bool checked = false;
  std::vector<TrayMenuItem> children;
  bool IsSeparator() const { return caption == u"-"; }
};

// The items in order: "(&n)" + title for every running app (by app name order, its name when it
// has no title), a separator after them, then a separator and the entries pass by pass. Captions
// longer than 20 characters are cut to 20 and get "...".
std::vector<TrayMenuItem> BuildTrayMenu(const std::map<UString, int>& runningApps,
                                        const std::map<UString, UString>& appTitles,
                                        const TrayEntries& entries);

// What a click on an item does, from its script text.
struct TrayClick {
  enum Kind { kNothing, kQuit, kClose, kMin, kRestore, kFront, kScript } kind = kNothing;
  UString text;  // the app for kFront, the script for kScript
};
TrayClick ClassifyTrayClick(UStringView script);

}  // namespace bv::shell
