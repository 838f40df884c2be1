#include "shell/main_frm.h"

#include <gtk/gtk.h>

#include "base/ascii_text.h"
#include "browser/dynamic_protocol.h"
#include "browser/web_context.h"
#include "shell/content_site.h"
#include "shell/main_commands.h"
#include "shell/page_files.h"
#include "text/program_version.h"

namespace bv::shell {

namespace {

constexpr int kClientWidth = 765;
constexpr int kClientHeight = 500;

UString WindowTitle() {
  return u"Brivet " + FileVersionText();
}

void ConnectProtocol() {
  TDynamicProtocol& protocol = TDynamicProtocol::Instance();
  if (protocol.Active()) return;
  protocol.SetProtocolName(u"bv");
  protocol.OnAccept = [](UString& url, bool& accepted) { accepted = url.starts_with(u"bv:"); };
  protocol.OnContent = BvPageContent;
  protocol.SetActive(true, BvWebContext());
}

}  // namespace

TBVMainFrm::TBVMainFrm(MainFrmOptions options) {
  ConnectProtocol();
  isHub_ = options.role.isHub;
  appName_ = options.role.appName;
  layoutFile_ = LayoutFileFor(options.role);
  if (isHub_) {
    runningApps_.emplace();
    appTitles_.emplace();
  }

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), TextToUtf8(WindowTitle()).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kClientWidth,
                              kClientHeight + (isHub_ ? 0 : kCaptionHeight));
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](TBVMainFrm* self) {
                             self->window_ = nullptr;
                             if (self->OnClosed) self->OnClosed();
                           }),
                           this);

  // The views of one window share one web process.
  if (!isHub_) {
    layerWeb_ = std::make_unique<TBvWB>();
    HookBrowser(*layerWeb_);
    caption_ = std::make_unique<TCaption>(window_, CurrentTheme());
    caption_->OnEndNow = [this] {
      if (OnEndNow) OnEndNow();
    };
    gtk_container_add(GTK_CONTAINER(window_), caption_->Wrap(layerWeb_->Widget()));
    RegisterBrowser(u"main", *layerWeb_);
    layerWeb_->Navigate(options.firstPage);
  }
  systemWeb_ = std::make_unique<TBvWB>(layerWeb_.get());
  HookBrowser(*systemWeb_);
  RegisterBrowser(u"systemweb", *systemWeb_);
  systemWeb_->Navigate(u"bv:/system/view/system.htm");
}

TBVMainFrm::~TBVMainFrm() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  browsers_.clear();
  systemWeb_.reset();
  layerWeb_.reset();
}

void TBVMainFrm::Show() {
  if (isHub_) return;
  gtk_widget_show_all(window_);
}

void TBVMainFrm::Close() {
  // Later, so that the page call that asked for it gets its answer first.
  g_idle_add(
      +[](void* window) {
        // A window never shown (the hub's) gets no delete event: it goes at once.
        if (gtk_widget_get_realized(GTK_WIDGET(window)))
          gtk_window_close(GTK_WINDOW(window));
        else
          gtk_widget_destroy(GTK_WIDGET(window));
        g_object_unref(window);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window_));
}

TBvWB& TBVMainFrm::RegisterBrowser(UStringView name, TBvWB& browser) {
  const UString lower = AsciiLower(name);
  if (TBvWB* existing = FindBrowser(lower)) return *existing;
  browser.SetName(lower);
  browsers_.push_back(&browser);
  return browser;
}

TBvWB* TBVMainFrm::FindBrowser(UStringView name) const {
  if (name.empty()) return nullptr;
  const UString lower = AsciiLower(name);
  for (auto it = browsers_.rbegin(); it != browsers_.rend(); ++it)
    if ((*it)->Name() == lower) return *it;
  return nullptr;
}

void TBVMainFrm::HookBrowser(TBvWB& browser) {
  browser.AddNames(MainCommandNames());
  browser.OnCallMethod = [this](TBvWB& sender, const UString& name,
                                const std::vector<PageValue>& args,
                                PageValue& result) { WBCallMethod(sender, name, args, result); };
  browser.OnTopDocumentComplete = [this](TBvWB& sender, const UString& url) {
    TopDocumentComplete(sender, url);
  };
}

void TBVMainFrm::TopDocumentComplete(TBvWB& browser, const UString& url) {
  TBvWB* first = layerWeb_ ? layerWeb_.get() : systemWeb_.get();
  if (firstPageShown_ || &browser != first) return;
  firstPageShown_ = true;
  if (OnFirstPageShown) OnFirstPageShown(browser, url);
}

void TBVMainFrm::WBCallMethod(TBvWB& sender, const UString& name,
                              const std::vector<PageValue>& args, PageValue& result) {
  result = PageValue();
  RunMainCommand(*this, sender, name, args, result);
}

}  // namespace bv::shell
