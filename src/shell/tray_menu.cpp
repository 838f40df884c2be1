/*
 * Keeps the tray entries that pages add in maps keyed by lower-case key. The menu is built as the
 * running apps, then those entries ordered by the pass number taken from their keys. A clicked
 * item's script is mapped to a window command, an app to bring forward, or a script to run.
 */
#include "shell/tray_menu.h"

#include <string>

#include "base/ascii_text.h"
#include "base/utf8.h"

namespace bv::shell {

namespace {

constexpr size_t kCaptionLimit = 20;

UString ShortCaption(const UString& caption) {
  if (caption.size() <= kCaptionLimit) return caption;
  // Counts UTF-16 units: a 25-unit caption keeps its first 20 and gets "...", 23 in all.
  return caption.substr(0, kCaptionLimit) + u"...";
}

TrayMenuItem ItemOf(const TTrayMenuObj& entry) {
  return {ShortCaption(entry.caption), entry.action, entry.enabled, entry.checked, {}};
}

bool IsWord(UStringView text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (!IsAsciiWordChar(c)) return false;
  return true;
}

}  // namespace

void AddTrayEntry(TrayEntries& entries, UStringView key, UStringView caption, UStringView action,
                  std::optional<bool> enabled, std::optional<bool> checked,
                  std::optional<UString> parentKey) {
  const UString lowerKey = AsciiLower(key);
  TTrayMenuObj* entry = nullptr;
  if (parentKey) {
    const auto parent = entries.find(AsciiLower(*parentKey));
    if (parent == entries.end()) return;
    // operator[] creates the child when it is missing, so adding the same key again overwrites its
    // fields.
    entry = &parent->second.children[lowerKey];
  } else {
    entry = &entries[lowerKey];
  }
  entry->action = UString(action);
  entry->key = UString(key);
  entry->caption = UString(caption);
  entry->enabled = enabled.value_or(true);
  entry->checked = checked.value_or(false);
}

void DeleteTrayEntry(TrayEntries& entries, UStringView key) {
  // Only top-level keys are compared; a child cannot be removed by its own key.
  std::erase_if(entries, [&](const auto& entry) { return EqualsAsciiNoCase(entry.first, key); });
}

std::optional<int> TrayPosition(UStringView key) {
  if (key.empty() || !IsAsciiDigit(key[0])) return std::nullopt;
  // "07abc" gives 7, "3x" gives 3 and "123" gives 12.
  if (key.size() >= 2 && IsAsciiDigit(key[1])) return (key[0] - u'0') * 10 + (key[1] - u'0');
  return key[0] - u'0';
}

std::vector<TrayMenuItem> BuildTrayMenu(const std::map<UString, int>& runningApps,
                                        const std::map<UString, UString>& appTitles,
                                        const TrayEntries& entries) {
  std::vector<TrayMenuItem> items;
  int n = 1;
  for (const auto& [name, pid] : runningApps) {
    const auto title = appTitles.find(name);
    const UString shown = title != appTitles.end() && !title->second.empty() ? title->second : name;
    // Apps are numbered 1, 2, ... in map order, and the number and title are cut together as one
    // caption.
    items.push_back({ShortCaption(u"(&" + Utf8ToText(std::to_string(n++)) + u")" + shown),
                     name,
                     true,
                     false,
                     {}});
  }
  if (!items.empty()) items.push_back({u"-", u"", true, false, {}});
  // Without entries, the menu ends with the apps' separator.
  if (entries.empty()) return items;
  items.push_back({u"-", u"", true, false, {}});
  // An entry whose key has no leading digit matches no pass and is left out; within a pass,
  // entries keep map order.
  for (int pass = 0; pass <= 99; ++pass) {
    for (const auto& [key, entry] : entries) {
      if (TrayPosition(key) != pass) continue;
      TrayMenuItem item = ItemOf(entry);
      for (const auto& [childKey, child] : entry.children)
        item.children.push_back(ItemOf(child));
      items.push_back(std::move(item));
    }
  }
  return items;
}

TrayClick ClassifyTrayClick(UStringView script) {
  const UString text = TrimText(script);
  if (text.empty()) return {};
  if (EqualsAsciiNoCase(text, u"QUIT")) return {TrayClick::kQuit, {}};
  // Only QUIT is matched ignoring case; CLOSE, MIN and RESTORE must be upper case.
  if (text == u"CLOSE") return {TrayClick::kClose, {}};
  if (text == u"MIN") return {TrayClick::kMin, {}};
  if (text == u"RESTORE") return {TrayClick::kRestore, {}};
  // A single run of word characters names an app to bring to the front; any other text is run as a
  // script.
  if (IsWord(text)) return {TrayClick::kFront, text};
  return {TrayClick::kScript, text};
}

}  // namespace bv::shell
