/*
 * Builds the main GTK window, the browser views it hosts and the steps that close it. The
 * constructor connects the bv: protocol handler and creates the top-level window. BuildLayers then
 * adds the caption, the layout's layers or the single layer view, and the hidden system view, each
 * hooked so page calls reach WBCallMethod and the main command table. Closing runs Close, which
 * defers to an idle callback, then FormCloseQuery, which asks the page's onClose handler under a
 * timeout, then FormClose and the window's destruction, whose destroy signal runs FormDestroy.
 * hostCalls_ counts page calls in progress so that a close arriving during one skips the question.
 */
#include "shell/main_frm.h"

#include <gtk/gtk.h>

#include "base/ascii_text.h"
#include "browser/dynamic_protocol.h"
#include "browser/web_context.h"
#include "shell/app_processes.h"
#include "shell/content_site.h"
#include "shell/main_commands.h"
#include "shell/page_callbacks.h"
#include "shell/page_events.h"
#include "shell/page_files.h"
#include "shell/script_reports.h"
#include "shell/soft_errors.h"
#include "shell/window_chrome_hooks.h"
#include "text/program_version.h"

namespace bv::shell {

namespace {

constexpr int kClientWidth = 765;
constexpr int kClientHeight = 500;

UString WindowTitle() {
  return u"Brivet " + FileVersionText();
}

// The handler is one process-wide instance; configuring it only while inactive keeps a second call
// from reconfiguring a live handler.
void ConnectProtocol() {
  TDynamicProtocol& protocol = TDynamicProtocol::Instance();
  if (protocol.Active()) return;
  protocol.SetProtocolName(u"bv");
  // starts_with is case-sensitive, so only URLs beginning exactly with "bv:" are accepted.
  protocol.OnAccept = [](UString& url, bool& accepted) { accepted = url.starts_with(u"bv:"); };
  protocol.OnContent = BvPageContent;
  protocol.SetActive(true, BvWebContext());
}

}  // namespace

// One question to the page about closing; answered by the page or by the clock, whichever
// comes first.
struct TBVMainFrm::CloseQuestion {
  // pageMayKeep drops to false once any close request for this question may not be refused;
  // settled is set by whichever comes first of the page's answer and the timeout, so the other
  // does nothing.
  bool pageMayKeep = true;
  bool settled = false;
};

TBVMainFrm::TBVMainFrm(MainFrmOptions options) : options_(std::move(options)) {
  ConnectProtocol();
  isHub_ = options_.role.isHub;
  appName_ = options_.role.appName;
  layoutFile_ = LayoutFileFor(options_.role);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), TextToUtf8(WindowTitle()).c_str());
  // Only an app window gets room for the caption that BuildLayers wraps around its client area;
  // the hub gets none.
  gtk_window_set_default_size(GTK_WINDOW(window_), kClientWidth,
                              kClientHeight + (isHub_ ? 0 : kCaptionHeight));
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // Nulling window_ before FormDestroy lets Close, FormCloseQuery and the destructor see that the
  // window is already gone.
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](TBVMainFrm* self) {
                             self->window_ = nullptr;
                             self->FormDestroy();
                           }),
                           this);
  // The window manager's close and the caption's close button ask the page first.
  g_signal_connect_swapped(window_, "delete-event", G_CALLBACK(+[](TBVMainFrm* self) -> gboolean {
                             RunGuarded([self] { self->FormCloseQuery(true); });
                             // TRUE stops GTK's default destruction, so the window is destroyed
                             // only through FormCloseQuery's closeNow.
                             return TRUE;
                           }),
                           this);
}

void TBVMainFrm::BuildLayers() {
  const MainFrmOptions& options = options_;
  // Every app window wears the painted caption, with or without layers.
  if (!isHub_) {
    caption_ = std::make_unique<TCaption>(window_, CurrentTheme());
    caption_->OnEndNow = [this] {
      if (OnEndNow) OnEndNow();
    };
    HookCaptionPageButtons(*this, *caption_);
  }
  // The views of one window share one web process.
  if (!isHub_ && options.useLayout && LayoutFileExists(layoutFile_)) {
    if (const UString error = CreateLayer(layoutFile_); !error.empty())
      ShowLayoutErrorAndEnd(error);
  } else if (!isHub_) {
    layerWeb_ = std::make_unique<TBvWB>();
    HookBrowser(*layerWeb_);
    gtk_container_add(GTK_CONTAINER(window_), caption_->Wrap(layerWeb_->Widget()));
    RegisterBrowser(u"main", *layerWeb_);
    layerWeb_->Navigate(options.firstPage);
  }
  // Created after the layer views so that RelatedView returns one of them and the system view
  // joins their web process; in the hub it falls back to the first registered browser.
  systemWeb_ = std::make_unique<TBvWB>(RelatedView());
  HookBrowser(*systemWeb_);
  RegisterBrowser(u"systemweb", *systemWeb_);
  systemWeb_->Navigate(u"bv:/system/view/system.htm");
  reports_ = std::make_unique<ScriptReports>(*this);
}

TBVMainFrm::~TBVMainFrm() {
  if (window_) {
    // Disconnecting first keeps the destroy signal from running FormDestroy and OnClosed while the
    // object is being torn down.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  reports_.reset();
  popups_.clear();
  mainPage_.reset();
  rootPanel_.reset();
  systemWeb_.reset();
  layerWeb_.reset();
}

void TBVMainFrm::Show() {
  if (isHub_) return;
  gtk_widget_show_all(window_);
}

void TBVMainFrm::Close(bool pageMayKeep) {
  if (!window_) return;
  // The request holds a reference on the window so its address stays valid; the idle callback asks
  // the page only if the frame still has that same window.
  struct Request {
    TBVMainFrm* frame;
    GtkWidget* window;
    bool pageMayKeep;
  };
  // Later, so that the page call that asked for it gets its answer first.
  g_idle_add(
      +[](void* data) {
        auto* request = static_cast<Request*>(data);
        if (request->frame->window_ == request->window)
          RunGuarded([request] { request->frame->FormCloseQuery(request->pageMayKeep); });
        g_object_unref(request->window);
        delete request;
        return G_SOURCE_REMOVE;
      },
      new Request{this, GTK_WIDGET(g_object_ref(window_)), pageMayKeep});
}

void TBVMainFrm::FormCloseQuery(bool pageMayKeep) {
  if (!window_) return;
  if (closeQuestion_) {
    // Already asked: a close that may not be refused makes the pending answer irrelevant.
    if (!pageMayKeep) closeQuestion_->pageMayKeep = false;
    return;
  }
  const auto closeNow = [this] {
    closeQuestion_.reset();
    FormClose();
    if (window_) gtk_widget_destroy(window_);
  };
  // A page blocked in its own call to the host cannot answer before that call returns.
  if (hostCalls_ > 0) {
    closeNow();
    return;
  }
  auto question = std::make_shared<CloseQuestion>();
  question->pageMayKeep = pageMayKeep;
  closeQuestion_ = question;
  CallEventHandler(*this, u"onClose", {u""}, [this, question, closeNow](const PageValue& answer) {
    if (question->settled) return;
    question->settled = true;
    // Only a boolean or number that reads as false keeps the window: false or 0 keep it, true, 1,
    // a string or no value close it.
    const bool keep =
        (answer.kind() == PageValue::Kind::kBoolean || answer.kind() == PageValue::Kind::kNumber) &&
        !answer.AsBoolean();
    if (keep && question->pageMayKeep) {
      closeQuestion_.reset();
      return;
    }
    closeNow();
  });
  // The page can answer synchronously inside CallEventHandler; then the question is settled and no
  // timer is started.
  if (question->settled) return;
  struct Clock {
    std::weak_ptr<CloseQuestion> question;
    std::function<void()> closeNow;
  };
  // The clock holds only a weak reference, so a question already released finds nothing to close;
  // after kCloseAnswerMs (3000 ms) an unsettled question closes the window, and the destroy
  // notifier frees the Clock in every case.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kCloseAnswerMs,
      +[](void* data) -> gboolean {
        auto* clock = static_cast<Clock*>(data);
        if (const auto question = clock->question.lock(); question && !question->settled) {
          question->settled = true;
          RunGuarded(clock->closeNow);
        }
        return G_SOURCE_REMOVE;
      },
      new Clock{question, closeNow}, +[](void* data) { delete static_cast<Clock*>(data); });
}

void TBVMainFrm::FormClose() {
  // The shared bv: handler is switched off before the window is destroyed.
  TDynamicProtocol::Instance().SetActive(false, nullptr);
}

void TBVMainFrm::FormDestroy() {
  // The app processes are stopped before OnClosed runs.
  if (processes_) processes_->Stop();
  if (OnClosed) OnClosed();
}

bool TBVMainFrm::HasRunningApp(UStringView name) const {
  return processes_ && processes_->RunningApps().contains(AsciiLower(name));
}

TBvWB& TBVMainFrm::RegisterBrowser(UStringView name, TBvWB& browser) {
  return browsers_.Register(name, browser);
}

TBvWB* TBVMainFrm::FindBrowser(UStringView name) const {
  return browsers_.Find(name);
}

void TBVMainFrm::HookBrowser(TBvWB& browser) {
  // Names are added before the callbacks that answer them are hooked.
  browser.AddNames(MainCommandNames());
  browser.OnCallMethod = [this](TBvWB& sender, const UString& name,
                                const std::vector<PageValue>& args,
                                PageValue& result) { WBCallMethod(sender, name, args, result); };
  browser.OnTopDocumentComplete = [this](TBvWB& sender, const UString& url) {
    TopDocumentComplete(sender, url);
  };
  HookPageEvents(*this, browser);
  // A popup's page moves the popup; only the main window maximises on a double click.
  HookHtmlWindowDrag(browser, [this, &browser](bool doubleClick) -> GtkWindow* {
    if (TExtWB* popup = PopupOf(browser))
      return doubleClick ? nullptr : GTK_WINDOW(popup->Window());
    return window_ && !isHub_ ? GTK_WINDOW(window_) : nullptr;
  });
  HookHotKeysAndDrops(*this, browser);
}

void TBVMainFrm::TopDocumentComplete(TBvWB& browser, const UString& url) {
  // A load that TakeFailedLoad claims ends here, neither reported nor counted as the first page.
  if (TakeFailedLoad(browser)) return;
  ReportDocumentComplete(*this, browser, url);
  // With layers, the first tab page or else the first layer's page; the hub has only its
  // system view.
  TBvWB* first = layerWeb_.get();
  // With a layout the first tab page counts, or, with no tab page, RelatedView's browser; without
  // a layer view or layout the system view counts.
  if (!first && rootPanel_)
    first = mainPage_ && mainPage_->PageCount() > 0 ? &mainPage_->Page(0).Browser() : RelatedView();
  const bool counts = first ? &browser == first : &browser == systemWeb_.get();
  // firstPageShown_ makes OnFirstPageShown fire at most once per frame, even if the counting
  // browser loads again.
  if (firstPageShown_ || !counts) return;
  firstPageShown_ = true;
  if (OnFirstPageShown) OnFirstPageShown(browser, url);
}

void TBVMainFrm::WBCallMethod(TBvWB& sender, const UString& name,
                              const std::vector<PageValue>& args, PageValue& result) {
  // Cleared first, so a name with no command row answers an empty PageValue.
  result = PageValue();
  ++hostCalls_;
  // The guard's destructor decrements the count even when a handler throws, and nested calls each
  // add and remove one.
  struct Done {
    int& calls;
    ~Done() { --calls; }
  } done{hostCalls_};
  RunMainCommand(*this, sender, name, args, result);
}

}  // namespace bv::shell
