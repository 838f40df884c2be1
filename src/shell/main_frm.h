// TBVMainFrm: the one main window of a process and the state the shell keeps for it. An app shows
// a window whose client area is a layer view; the hub shows none. Both have the hidden system
// layer view "systemweb", which runs the host's own JavaScript.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "browser/bv_web.h"
#include "shell/browser_registry.h"
#include "shell/caption.h"
#include "shell/layout_panel.h"
#include "shell/main_page.h"
#include "shell/popup_window.h"
#include "shell/process_role.h"
#include "shell/tray_and_keys.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

class AppProcesses;

struct MainFrmOptions {
  ProcessRole role;
  // The page of the app's one layer view when it has no layout file (or a page was asked for).
  UString firstPage = u"bv:/system/view/start.htm";
  bool useLayout = true;
};

class ScriptReports;
bool LayoutFileExists(const UString& layoutFile);
// Shows a layout's error and ends the process.
[[noreturn]] void ShowLayoutErrorAndEnd(const UString& error);

class TBVMainFrm {
 public:
  explicit TBVMainFrm(MainFrmOptions options);
  ~TBVMainFrm();
  TBVMainFrm(const TBVMainFrm&) = delete;
  TBVMainFrm& operator=(const TBVMainFrm&) = delete;

  // The layers of the layout file (or the one page) and the system view; a layout error ends the
  // process. Separate from construction so that the role's message blocks open first.
  void BuildLayers();
  // Shows the window (an app's; the hub stays out of sight).
  void Show();
  // Closes the window after the current event. The page's "onClose" handler is asked first: an
  // answer of false or 0 keeps the window (unless `pageMayKeep` is false), no answer within
  // kCloseAnswerMs closes it. OnClosed runs when it is gone.
  void Close(bool pageMayKeep = true);
  static constexpr int kCloseAnswerMs = 3000;

  bool IsHub() const { return isHub_; }
  const UString& AppName() const { return appName_; }
  const UString& LayoutFile() const { return layoutFile_; }
  GtkWidget* Window() const { return window_; }
  TBvWB& SystemWeb() { return *systemWeb_; }
  // The app's layer view; nullptr in the hub.
  TBvWB* LayerWeb() { return layerWeb_.get(); }

  // Registered browsers by lower-case name; an existing name keeps its browser.
  TBvWB& RegisterBrowser(UStringView name, TBvWB& browser);
  TBvWB* FindBrowser(UStringView name) const;
  TBrowserRegistry& Browsers() { return browsers_; }

  // Layers and pages (main_layers.cpp). CreateLayer answers an error text, empty on success.
  UString CreateLayer(const UString& layoutFile);
  TBvLayoutPanel* FindLayer(UStringView name);
  TbvMainPage* MainPage() { return mainPage_.get(); }
  // A new tab page (none when a page shows that URL already: that page is activated). A page
  // opened for another page's new window is related to its opener.
  TbvTabSheet* NewPage(UStringView name, const UString& url, const UString& caption,
                       TBvWB* opener = nullptr);
  void ActivatePage(UStringView name);
  UString ClosePages(UStringView names);
  // The layer showing the browser; nullptr for any other browser.
  TBvLayoutPanel* LayerOf(const TBvWB& browser);
  // Frees whatever holds the browser: its tab page, layer or popup.
  void FreeContainerOf(TBvWB& browser);
  void SetWindowTitle(const UString& title);
  // Popup windows (main_layers.cpp): created with a hooked browser, found by their browser.
  TExtWB& CreatePopup();
  TExtWB* PopupOf(const TBvWB& browser);
  void FreePopup(TExtWB& popup);
  bool PagesChanged() const { return pagesChanged_; }
  void SetPagesChanged(bool changed) { pagesChanged_ = changed; }

  // Host event -> page function references ("browser/function", "||"-joined for several).
  std::map<UString, UString>& Callbacks() { return callbacks_; }
  // The user agent of browsers hooked from now on.
  UString& PageUserAgent() { return pageUserAgent_; }
  bool HasRunningApp(UStringView name) const;
  // Above 0: script errors ask the user and reports that fail are logged.
  int DebugLevel = 0;

  // The hub and app processes part (set once at start).
  AppProcesses* Processes() const { return processes_; }
  void SetProcesses(AppProcesses* processes) { processes_ = processes; }
  // The painted caption; nullptr in the hub.
  TCaption* Caption() { return caption_.get(); }
  // Tray entries, page hot keys and the page menu.
  TrayAndKeys& TrayKeys() { return trayKeys_; }

  // The owner's handler of every window.external name beyond the control's own.
  void WBCallMethod(TBvWB& sender, const UString& name, const std::vector<PageValue>& args,
                    PageValue& result);

  // Once, when the layer view (the system view in the hub) has completed its first document.
  std::function<void(TBvWB& browser, const UString& url)> OnFirstPageShown;
  std::function<void()> OnClosed;
  // The process ends at once, asking no one (a double click on the caption's close button).
  std::function<void()> OnEndNow;

 private:
  void HookBrowser(TBvWB& browser);
  // The closing steps: ask the page, deactivate the bv: handler, then free the process's tables.
  void FormCloseQuery(bool pageMayKeep);
  void FormClose();
  void FormDestroy();
  void TopDocumentComplete(TBvWB& browser, const UString& url);
  void ApplyWindowShape(const LayerAttributes& layer);
  TBvWB* RelatedView() const;
  // Visits every layer with its parent until `visit` answers true.
  void ForEachLayer(
      const std::function<bool(TBvLayoutPanel& parent, TBvLayoutPanel& child)>& visit);

  GtkWidget* window_ = nullptr;
  std::unique_ptr<TBvWB> layerWeb_;
  std::unique_ptr<TBvWB> systemWeb_;
  TBrowserRegistry browsers_;
  std::unique_ptr<ScriptReports> reports_;
  std::unique_ptr<TCaption> caption_;  // apps only
  TrayAndKeys trayKeys_;
  bool firstPageShown_ = false;
  std::unique_ptr<TBvLayoutPanel> rootPanel_;  // the client area of a window built from a layout
  std::unique_ptr<TbvMainPage> mainPage_;
  std::vector<std::unique_ptr<TExtWB>> popups_;
  UString lastActivatedPage_;
  bool pagesChanged_ = false;
  AppProcesses* processes_ = nullptr;
  MainFrmOptions options_;
  struct CloseQuestion;
  std::shared_ptr<CloseQuestion> closeQuestion_;  // while the page is asked about closing
  int hostCalls_ = 0;                             // page calls to the host in progress

  // The state every shell part reads under these names.
  bool isHub_ = false;
  UString appName_;
  UString layoutFile_;
  int parentPid_ = 0;  // app: the hub that adopted it
  int timer_ = 0;      // the housekeeping timer, once started
  UString startScript_;
  UString pageUserAgent_ =
      u"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/534.30 (KHTML, like Gecko) "
      u"Chrome/12.0.742.16 Safari/534.30";
  std::map<UString, UString> callbacks_;  // host event -> page function
};

}  // namespace bv::shell
