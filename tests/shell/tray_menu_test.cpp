// The tray menu's items and clicks, and the page hot keys' matching rule.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "shell/hot_keys.h"
#include "shell/tray_menu.h"

namespace bv::shell {
namespace {

// Keeps only captions, so a whole menu compares in one expectation.
std::vector<UString> Captions(const std::vector<TrayMenuItem>& items) {
  std::vector<UString> captions;
  for (const TrayMenuItem& item : items)
    captions.push_back(item.caption);
  return captions;
}

// Running apps come first, numbered &1, &2 and shown by their title where one exists. Entries
// follow in the order of the number their id starts with (0first, 3x, then 12a). Captions over
// twenty characters are cut to twenty and followed by "...".
TEST(TrayMenu, AppsThenEntriesPassByPass) {
  TrayEntries entries;
  AddTrayEntry(entries, u"12a", u"Twelve", u"go12()", std::nullopt, std::nullopt, std::nullopt);
  AddTrayEntry(entries, u"3x", u"Three", u"go3()", false, true, std::nullopt);
  AddTrayEntry(entries, u"about", u"About", u"about()", std::nullopt, std::nullopt, std::nullopt);
  AddTrayEntry(entries, u"0first", u"A caption longer than twenty", u"x()", std::nullopt,
               std::nullopt, std::nullopt);
  // Parent ids match ignoring case, so "3X" finds "3x". An entry whose parent does not exist is
  // not stored at all.
  AddTrayEntry(entries, u"Sub", u"Child", u"child()", std::nullopt, std::nullopt, u"3X");
  AddTrayEntry(entries, u"orphan", u"Orphan", u"o()", std::nullopt, std::nullopt, u"nosuch");

  const std::map<UString, int> apps{{u"novel", 10}, {u"reader", 11}};
  const std::map<UString, UString> titles{{u"novel", u"My Novels"}};
  const std::vector<TrayMenuItem> items = BuildTrayMenu(apps, titles, entries);
  EXPECT_EQ(Captions(items),
            (std::vector<UString>{u"(&1)My Novels", u"(&2)reader", u"-", u"-",
                                  u"A caption longer tha...", u"Three", u"Twelve"}));
  // An app item's script is its app name, which ClassifyTrayClick treats as an app to bring
  // forward.
  EXPECT_EQ(items[0].script, u"novel");
  const TrayMenuItem& three = items[5];
  EXPECT_FALSE(three.enabled);
  EXPECT_TRUE(three.checked);
  ASSERT_EQ(three.children.size(), 1u);
  EXPECT_EQ(three.children[0].script, u"child()");
  EXPECT_EQ(entries.count(u"orphan"), 0u);

  // Added again: replaced, flags back to their defaults. Deleted: gone with its children.
  AddTrayEntry(entries, u"3X", u"Three again", u"go3()", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(entries.at(u"3x").enabled);
  EXPECT_EQ(entries.at(u"3x").children.size(), 1u);
  DeleteTrayEntry(entries, u"3X");
  EXPECT_EQ(Captions(BuildTrayMenu({}, {}, entries)),
            (std::vector<UString>{u"-", u"A caption longer tha...", u"Twelve"}));
  // With no apps and no entries the menu is empty, without a separator.
  EXPECT_TRUE(BuildTrayMenu({}, {}, {}).empty());
}

// Scripts are trimmed first. Blank does nothing and "quit" quits. CLOSE, MIN and RESTORE are
// window commands only in capitals, so "close" is read as a name. A single word of letters, digits
// and underscores brings that app forward, and anything else runs as script.
TEST(TrayMenu, ClickKinds) {
  const struct {
    const char16_t* script;
    TrayClick::Kind kind;
    const char16_t* text;
  } cases[] = {
      {u"  ", TrayClick::kNothing, u""},
      {u" quit ", TrayClick::kQuit, u""},
      {u"CLOSE", TrayClick::kClose, u""},
      {u"close", TrayClick::kFront, u"close"},
      {u"MIN", TrayClick::kMin, u""},
      {u"RESTORE", TrayClick::kRestore, u""},
      {u"novel_2", TrayClick::kFront, u"novel_2"},
      {u"alert(1)", TrayClick::kScript, u"alert(1)"},
      {u"two words", TrayClick::kScript, u"two words"},
  };
  for (const auto& c : cases) {
    const TrayClick click = ClassifyTrayClick(c.script);
    EXPECT_EQ(click.kind, c.kind) << TextToUtf8(c.script);
    EXPECT_EQ(click.text, c.text) << TextToUtf8(c.script);
  }
}

// Modifier words are tested only when the key text is all capitals, so mixed-case Ctrl+Q fires on
// a bare q. Otherwise every named modifier must be held, Shift may be held on top, and the letter
// matches ignoring case.
TEST(HotKeys, ModifierWordsAndKeys) {
  HotKeys keys;
  keys[u"CTRL+S"] = {u"CTRL+S", 0, u"save"};
  keys[u"Ctrl+Q"] = {u"Ctrl+Q", 0, u"quit"};
  keys[u"F11"] = {u"F11", 0, u"full"};
  keys[u"ALT+SHIFT+F2"] = {u"ALT+SHIFT+F2", 0, u"two"};
  const auto called = [&](unsigned keyval, bool ctrl, bool alt, bool shift) -> UString {
    const TBvHotkey* key = MatchHotKey(keys, {keyval, ctrl, alt, shift});
    return key ? key->function : u"";
  };
  EXPECT_EQ(called(GDK_KEY_s, true, false, false), u"save");
  EXPECT_EQ(called(GDK_KEY_S, true, false, true), u"save");  // Shift held as well
  EXPECT_EQ(called(GDK_KEY_s, false, false, false), u"");
  EXPECT_EQ(called(GDK_KEY_q, false, false, false), u"quit");  // mixed case: no modifier test
  EXPECT_EQ(called(GDK_KEY_F11, false, false, false), u"full");
  EXPECT_EQ(called(GDK_KEY_F2, false, true, false), u"");
  EXPECT_EQ(called(GDK_KEY_F2, false, true, true), u"two");
  EXPECT_EQ(called(GDK_KEY_x, true, true, true), u"");

  // The key is the text after the last "+", and a trailing "+" means the plus key itself. Names
  // such as Enter and F12 map to key values ignoring case, and an unknown name gives no key.
  EXPECT_EQ(ShortCutKey(u"Ctrl+Enter"), GDK_KEY_Return);
  EXPECT_EQ(ShortCutKey(u"Ctrl++"), static_cast<unsigned>('+'));
  EXPECT_EQ(ShortCutKey(u"shift+f12"), GDK_KEY_F12);
  EXPECT_EQ(ShortCutKey(u"CTRL+"), static_cast<unsigned>('+'));
  EXPECT_EQ(ShortCutKey(u"CTRL+Nosuch"), std::nullopt);
}

}  // namespace
}  // namespace bv::shell
