// TBvWB: the browser control of every window, layer and popup, over a WebKitWebView. It answers
// window.external's own names itself and hands every other name to its owner (OnCallMethod).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "browser/external_names.h"
#include "browser/own_externals.h"
#include "browser/page_value.h"
#include "text/handle_table.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GCancellable GCancellable;

namespace bv {

class TBvWB : public PageHost {
 public:
  // The owner's handler of a handed-over name (given in upper case); it sets `result`.
  using CallMethodFn = std::function<void(TBvWB& sender, const UString& name,
                                          const std::vector<PageValue>& args, PageValue& result)>;
  using TopDocumentCompleteFn = std::function<void(TBvWB& sender, const UString& url)>;
  using PageAnswerFn = std::function<void(const PageValue& result)>;

  // A view related to `related` shares its web process (one per window).
  explicit TBvWB(TBvWB* related = nullptr);
  ~TBvWB() override;
  TBvWB(const TBvWB&) = delete;
  TBvWB& operator=(const TBvWB&) = delete;

  GtkWidget* Widget() const;
  WebKitWebView* View() const { return view_; }
  // The control of one of our views, nullptr for any other view.
  static TBvWB* FromView(WebKitWebView* view);

  // Whether both views run in one web process: a page of that process cannot answer while
  // another one waits in a call to the host.
  bool SharesProcessWith(const TBvWB& other) const { return process_ == other.process_; }

  // The identity number scripts keep for this control (a thread's _WEBHandle).
  int32_t Handle() const { return handle_.id(); }
  const UString& Name() const { return name_; }
  void SetName(UString name) { name_ = std::move(name); }
  void AddNames(const std::vector<UString>& names) { names_.AddNames(names); }
  const ExternalNames& Names() const { return names_; }

  void Navigate(const UString& url);
  UString Url() const;

  // One window.external call from the page: own names answered here, others handed over;
  // unknown names give undefined.
  PageValue Invoke(UStringView name, const std::vector<PageValue>& args);

  // Calls a global function of the page with text arguments (an empty one passed as "_"). The
  // page answers later: `done` gets its value, Null when the call failed; with ten or more
  // arguments nothing is called and `done` is not called either.
  void CallPageFunction(const UString& name, std::vector<UString> args, PageAnswerFn done);
  void CallPageFunction(const UString& name, std::vector<UString> args) override {
    CallPageFunction(name, std::move(args), nullptr);
  }
  // Runs `body` as the body of a function in the page (a returned promise is awaited).
  void RunJavaScript(const UString& body, PageAnswerFn done);
  void Sleep(int ms) override;

  CallMethodFn OnCallMethod;
  TopDocumentCompleteFn OnTopDocumentComplete;

 private:
  static void OnLoadChanged(WebKitWebView* view, int event, void* self);

  WebKitWebView* view_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  ExternalNames names_;
  UString name_;
  int process_ = 0;             // views related to each other share one number
  bool loadTakenOver_ = false;  // the current load was stopped by a policy decision
  std::recursive_mutex lock_;   // handed-over calls and page-function calls; calls nest
  ScopedHandle handle_{this};
};

}  // namespace bv
