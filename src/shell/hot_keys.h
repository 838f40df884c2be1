// Page hot keys (registerhotkey): a key text such as "CTRL+S" and the page function it calls.
// Every key press of the window is offered to them before the page sees it.
#pragma once

#include <map>
#include <optional>

#include "base/ustring.h"

namespace bv::shell {

struct TBvHotkey {
  UString keyText;
  int browser = 0;  // identity number of the page that registered it
  UString function;
};

using HotKeys = std::map<UString, TBvHotkey>;  // by key text as given

// The key of a short-cut text, as a GDK key value (letters in upper case): the part after the
// last "+" ("CTRL+S" -> S, "Alt+F4" -> F4, "Ctrl++" -> plus); modifier words are read ignoring
// case. nullopt when the key is not known.
std::optional<unsigned> ShortCutKey(UStringView keyText);

struct HotKeyPress {
  unsigned keyval = 0;  // GDK key value
  bool ctrl = false, alt = false, shift = false;
};

// The hot key a press calls, nullptr for none. F11 calls an entry "F11" first; an entry whose
// text names CTRL, ALT or SHIFT (in upper case, as written) needs that key held; modifiers held
// but not named do not matter.
const TBvHotkey* MatchHotKey(const HotKeys& keys, const HotKeyPress& press);

}  // namespace bv::shell
