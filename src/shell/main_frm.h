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
#include "shell/caption.h"
#include "shell/process_role.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

struct MainFrmOptions {
  ProcessRole role;
  // The page of the app's layer view (until layouts are read).
  UString firstPage = u"bv:/system/view/start.htm";
};

class TBVMainFrm {
 public:
  explicit TBVMainFrm(MainFrmOptions options);
  ~TBVMainFrm();
  TBVMainFrm(const TBVMainFrm&) = delete;
  TBVMainFrm& operator=(const TBVMainFrm&) = delete;

  // Shows the window (an app's; the hub stays out of sight).
  void Show();
  // Closes the window after the current event; OnClosed runs when it is gone.
  void Close();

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
  const std::vector<TBvWB*>& Browsers() const { return browsers_; }
  // The painted caption; nullptr in the hub.
  TCaption* Caption() { return caption_.get(); }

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
  void TopDocumentComplete(TBvWB& browser, const UString& url);

  GtkWidget* window_ = nullptr;
  std::unique_ptr<TBvWB> layerWeb_;
  std::unique_ptr<TBvWB> systemWeb_;
  std::unique_ptr<TCaption> caption_;  // apps only
  std::vector<TBvWB*> browsers_;
  bool firstPageShown_ = false;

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
  // Hub only.
  std::optional<std::map<UString, int>> runningApps_;
  std::optional<std::map<UString, UString>> appTitles_;
};

}  // namespace bv::shell
