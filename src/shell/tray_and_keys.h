// What pages keep in a process for the tray, their hot keys and their popup menu.
#pragma once

#include <functional>

#include "shell/hot_keys.h"
#include "shell/page_menu.h"
#include "shell/tray_menu.h"

namespace bv::shell {

struct TrayAndKeys {
  TrayEntries trayEntries;                     // the hub's only
  std::function<void()> onTrayEntriesChanged;  // the tray icon shows them
  HotKeys hotKeys;
  TPageMenu popMenu;
};

}  // namespace bv::shell
