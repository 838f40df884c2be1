// The hub's tray icon (a StatusNotifier item; where no tray host runs the library falls back to
// an XEmbed icon, or nothing shows and the program works on) with the menu of the running apps
// and the pages' entries, and the global F10 key that hides or restores every app window.
#pragma once

#include <functional>
#include <memory>

#include "base/ustring.h"

namespace bv::shell {

class AppProcesses;
class TBVMainFrm;

class HubTray {
 public:
  HubTray(TBVMainFrm& frame, AppProcesses& processes,
          std::function<void(const UString& javaScript)> runInSystemLayer);
  ~HubTray();
  HubTray(const HubTray&) = delete;
  HubTray& operator=(const HubTray&) = delete;

  // F10 and a middle click: hide every app, or bring them back; with no app, open the default.
  void ToggleTray();
  // A click on a menu item with that script text.
  void Click(const UString& script);

 private:
  void RefreshMenu();
  void BindF10();

  struct Native;
  std::unique_ptr<Native> native_;
  TBVMainFrm& frame_;
  AppProcesses& processes_;
  std::function<void(const UString&)> runInSystemLayer_;
  bool inTray_ = false;
  UString shownMenu_;  // what the menu shows now, to rebuild only on a change
  unsigned timer_ = 0;
};

}  // namespace bv::shell
