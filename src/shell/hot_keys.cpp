/*
 * Turns short-cut texts into GDK key values and matches key presses against the registered hot
 * keys. MatchHotKey normalizes the pressed key, checks the modifiers each entry names, then
 * compares the press with the key ShortCutKey reads from the entry's text.
 */
#include "shell/hot_keys.h"

#include <gdk/gdkkeysyms.h>

#include "base/ascii_text.h"

namespace bv::shell {

namespace {

struct NamedKey {
  const char16_t* name;
  unsigned keyval;
};

// Names as short-cut texts spell them.
constexpr NamedKey kNamedKeys[] = {
    {u"BKSP", GDK_KEY_BackSpace}, {u"TAB", GDK_KEY_Tab},     {u"ENTER", GDK_KEY_Return},
    {u"ESC", GDK_KEY_Escape},     {u"SPACE", GDK_KEY_space}, {u"PGUP", GDK_KEY_Page_Up},
    {u"PGDN", GDK_KEY_Page_Down}, {u"END", GDK_KEY_End},     {u"HOME", GDK_KEY_Home},
    {u"LEFT", GDK_KEY_Left},      {u"UP", GDK_KEY_Up},       {u"RIGHT", GDK_KEY_Right},
    {u"DOWN", GDK_KEY_Down},      {u"INS", GDK_KEY_Insert},  {u"DEL", GDK_KEY_Delete},
};

// Letters compare in upper case, the keypad's Enter as Enter.
unsigned NormalKey(unsigned keyval) {
  // GDK's letter values are ASCII, so "s" and "S" both match an entry for S.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return keyval - GDK_KEY_a + GDK_KEY_A;
  if (keyval == GDK_KEY_KP_Enter) return GDK_KEY_Return;
  // Shift+Tab arrives as ISO_Left_Tab, so it matches a Tab entry.
  if (keyval == GDK_KEY_ISO_Left_Tab) return GDK_KEY_Tab;
  return keyval;
}

}  // namespace

std::optional<unsigned> ShortCutKey(UStringView keyText) {
  // In "Ctrl++" the last "+" is at the end, so the key becomes that "+" itself; a text without any
  // "+" is its own key.
  UStringView key = keyText;
  // "Ctrl++": the key is the last "+".
  if (const size_t plus = keyText.rfind(u'+');
      plus != UStringView::npos && plus + 1 < keyText.size())
    key = keyText.substr(plus + 1);
  else if (plus != UStringView::npos)
    key = keyText.substr(plus);
  if (key.empty()) return std::nullopt;
  if (key.size() == 1) {
    const char16_t c = AsciiUpperChar(key[0]);
    if (IsAsciiLetterOrDigit(c)) return static_cast<unsigned>(c);  // GDK_KEY_A.. equal ASCII
    // Other printable ASCII characters share their GDK key value with their code, as "+" does with
    // GDK_KEY_plus.
    if (c >= u' ' && c < 0x7f) return static_cast<unsigned>(c);
    return std::nullopt;
  }
  const UString lower = AsciiLower(key);
  // "F12" gives GDK_KEY_F1 + 11. Digits followed by anything else, or a number outside 1..24, give
  // no key.
  if (lower.size() >= 2 && lower[0] == u'f' && IsAsciiDigit(lower[1])) {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!IsAsciiDigit(lower[i])) return std::nullopt;
      n = n * 10 + (lower[i] - u'0');
    }
    if (n >= 1 && n <= 24) return GDK_KEY_F1 + static_cast<unsigned>(n - 1);
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys)
    if (EqualsAsciiNoCase(named.name, key)) return named.keyval;
  return std::nullopt;
}

const TBvHotkey* MatchHotKey(const HotKeys& keys, const HotKeyPress& press) {
  const unsigned pressed = NormalKey(press.keyval);
  for (const auto& [text, key] : keys) {
    // F11 matches an "F11" entry before any modifier test. Entries are tried in the map's key-text
    // order, and the first match wins.
    if (pressed == GDK_KEY_F11 && text == u"F11") return &key;
    if ((text.find(u"CTRL") != UString::npos && !press.ctrl) ||
        (text.find(u"ALT") != UString::npos && !press.alt) ||
        (text.find(u"SHIFT") != UString::npos && !press.shift))
      continue;
    if (ShortCutKey(text) == pressed) return &key;
  }
  return nullptr;
}

}  // namespace bv::shell
