// The main window's layers and tab pages: built from the layout file, opened, switched and
// closed by the program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "shell/main_frm.h"
#include "text/app_path.h"
#include "text/charset.h"
#include "text/url_resolve.h"

namespace bv::shell {

namespace {

// Used when the root's layer sets no width or height.
constexpr int kDefaultWindowWidth = 760;
constexpr int kDefaultWindowHeight = 500;

// Keeps ASCII word characters, lower-cased, and turns every other character into an underscore:
// "My-Page" becomes "my_page".
UString PageNameFrom(UStringView name) {
  UString out;
  for (char16_t c : name)
    out.push_back(IsAsciiWordChar(c) ? AsciiLowerChar(c) : u'_');
  return out;
}

// Empty text is not a number; only ASCII digits count, so "12" is one and "-1" or "1a" are not.
bool IsNumber(UStringView text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (!IsAsciiDigit(c)) return false;
  return true;
}

// GLib's random UUID has 36 characters with four dashes, so the result is 32 hex characters; the
// string must be released with g_free.
UString GuidWithoutDashes() {
  char* uuid = g_uuid_string_random();
  UString guid = Utf8ToText(uuid);
  g_free(uuid);
  std::erase(guid, u'-');
  return guid;
}

}  // namespace

// An empty name answers false without touching the file system; the error_code overload turns file
// system errors into false instead of exceptions.
bool LayoutFileExists(const UString& layoutFile) {
  std::error_code ec;
  return !layoutFile.empty() &&
         std::filesystem::is_regular_file(std::filesystem::path(TextToUtf8(layoutFile)), ec);
}

// The error also goes to stderr; _Exit ends the process without running destructors or atexit
// handlers.
void ShowLayoutErrorAndEnd(const UString& error) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", TextToUtf8(error).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Error");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  std::fprintf(stderr, "brivet: %s\n", TextToUtf8(error).c_str());
  std::_Exit(1);
}

// The app's layer view if there is one, else the first non-null browser in the registry's order,
// else nullptr.
TBvWB* TBVMainFrm::RelatedView() const {
  if (layerWeb_) return layerWeb_.get();
  for (TBvWB* browser : browsers_.Browsers())
    if (browser) return browser;
  return nullptr;
}

UString TBVMainFrm::CreateLayer(const UString& layoutFile) {
  const UString path = abspath(u"", layoutFile, true);
  std::string bytes;
  if (!LayoutFileExists(path) || !ReadWholeFile(TextToUtf8(path), bytes))
    return LayoutMissingText(path);
  // Any earlier root panel is replaced by this one.
  rootPanel_ = std::make_unique<TBvLayoutPanel>(u"");
  // The window's size is the layout's; the layers share what the caption leaves.
  gtk_container_add(GTK_CONTAINER(window_),
                    caption_ ? caption_->Wrap(rootPanel_->Widget()) : rootPanel_->Widget());
  // A line whose named parent was not created by an earlier line is skipped; the first statement
  // error returns its text and keeps the layers already built.
  for (const LayoutLine& line : ParseLayoutText(BytesToText(bytes, kNoCodePage))) {
    TBvLayoutPanel* parent = line.parent.empty() ? rootPanel_.get() : FindLayer(line.parent);
    if (!parent) continue;
    UString error;
    std::optional<LayerAttributes> layer = RunLayerStatements(line.statements, path, error);
    if (!layer) return error;
    TBvLayoutPanel& panel = parent->AddChild(line.name, layer->align, layer->width, layer->height);
    panel.SetLimits(layer->minWidth, layer->minHeight, layer->maxWidth, layer->maxHeight);
    if (layer->state == u"MAX") gtk_window_maximize(GTK_WINDOW(window_));
    if (layer->state == u"MIN") gtk_window_iconify(GTK_WINDOW(window_));
    const UString url = LayerAddress(ResolveLayerUrl(layer->url, path), AppPath());
    // Only layers directly under the root shape the window, so nested layers never change its size
    // hints.
    if (parent == rootPanel_.get()) ApplyWindowShape(*layer);
    // The registered name is the layer's without its first letter ("ltop" -> "top").
    const UString shortName = line.name.substr(1);
    // A layer without a name gets its panel but no browser or tab control.
    if (layer->name.empty()) continue;
    // "mainpage" is matched ignoring case; only the first one gets the tab control, and its URL
    // opens as the first tab under the layer's short name.
    if (AsciiLower(layer->name) == u"mainpage") {
      if (mainPage_) continue;  // one tab control a window
      mainPage_ = std::make_unique<TbvMainPage>();
      panel.SetContent(mainPage_->Widget());
      if (!url.empty()) NewPage(shortName, url, u"loading..");
    } else if (!url.empty()) {
      TBvWB& browser = panel.CreateBrowser(RelatedView());
      HookBrowser(browser);
      RegisterBrowser(shortName, browser);
      browser.Navigate(url);
    }
  }
  return UString();
}

// Sets the window's size hints and default size from a root-level layer, and whether the window
// manager offers maximise and minimise.
void TBVMainFrm::ApplyWindowShape(const LayerAttributes& layer) {
  GdkGeometry hints{};
  int mask = 0;
  // Either minimum above 0 sets both: minWidth 400 with minHeight 0 gives a minimum of 400x0.
  if (layer.minWidth > 0 || layer.minHeight > 0) {
    hints.min_width = layer.minWidth;
    hints.min_height = layer.minHeight;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (layer.maxWidth > 0 || layer.maxHeight > 0) {
    // An unset maximum becomes G_MAXSHORT: maxWidth 800 alone gives a maximum of 800x32767.
    hints.max_width = layer.maxWidth > 0 ? layer.maxWidth : G_MAXSHORT;
    hints.max_height = layer.maxHeight > 0 ? layer.maxHeight : G_MAXSHORT;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints,
                                static_cast<GdkWindowHints>(mask));
  gtk_window_set_default_size(GTK_WINDOW(window_),
                              layer.widthSet ? layer.width : kDefaultWindowWidth,
                              layer.heightSet ? layer.height : kDefaultWindowHeight);
  // No maximise or minimise from the window manager: it offers dialogs neither.
  if (!layer.maxable) gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
}

TBvLayoutPanel* TBVMainFrm::FindLayer(UStringView name) {
  // An empty name finds nothing, which is why CreateLayer sends lines with an empty parent to the
  // root itself.
  if (!rootPanel_ || name.empty()) return nullptr;
  return rootPanel_->Find(name);
}

TbvTabSheet* TBVMainFrm::NewPage(UStringView name, const UString& url, const UString& caption,
                                 TBvWB* opener) {
  if (!mainPage_) return nullptr;
  if (!url.empty()) {
    const UString wanted = ComparablePageUrl(url);
    for (int i = 0; i < mainPage_->PageCount(); ++i) {
      TbvTabSheet& sheet = mainPage_->Page(i);
      if (ComparablePageUrl(sheet.Browser().Url()) != wanted) continue;
      ActivatePage(sheet.PageName());
      return nullptr;
    }
  }
  // An empty or all-digit name becomes "web_" plus 32 hex characters; every name then passes
  // through PageNameFrom.
  const UString pageName =
      PageNameFrom(name.empty() || IsNumber(name) ? u"web_" + GuidWithoutDashes() : UString(name));
  // The new page's browser joins the opener's web process, or else RelatedView's.
  TbvTabSheet& sheet = mainPage_->AddPage(pageName, caption, opener ? opener : RelatedView());
  HookBrowser(sheet.Browser());
  RegisterBrowser(pageName, sheet.Browser());
  pagesChanged_ = true;
  if (!url.empty()) sheet.Browser().Navigate(url);
  return &sheet;
}

void TBVMainFrm::ActivatePage(UStringView name) {
  // The early return compares names exactly, while the search below ignores ASCII case.
  if (!mainPage_ || name == lastActivatedPage_) return;
  for (int i = 0; i < mainPage_->PageCount(); ++i) {
    TbvTabSheet& sheet = mainPage_->Page(i);
    if (!EqualsAsciiNoCase(sheet.PageName(), name)) continue;
    mainPage_->SetActivePage(i);
    lastActivatedPage_ = UString(name);
    // WebKit returns no title while a page loads; SetWindowTitle keeps the old title for the
    // resulting empty text.
    const char* title = webkit_web_view_get_title(sheet.Browser().View());
    SetWindowTitle(Utf8ToText(title ? title : ""));
    pagesChanged_ = true;
    return;
  }
}

UString TBVMainFrm::ClosePages(UStringView names) {
  // The list is trimmed and lower-cased, then split on commas: " Web_1 , b ," gives "web_1", "b"
  // and an empty piece.
  const UString wanted = AsciiLower(TrimText(names));
  if (wanted.empty() || !mainPage_) return UString();
  std::vector<UString> list;
  // Because start may equal the size, a trailing comma yields one last empty piece instead of
  // ending the loop.
  for (size_t start = 0; start <= wanted.size();) {
    const size_t comma = std::min(wanted.find(u',', start), wanted.size());
    list.push_back(TrimText(UStringView(wanted).substr(start, comma - start)));
    start = comma + 1;
  }
  UString closed;
  const std::vector<TBvWB*> browsers = browsers_.Browsers();
  // Walks the registry backwards and closes only tab pages whose browser Name() equals a piece
  // exactly; closed names are joined with "||", last registered first.
  for (auto it = browsers.rbegin(); it != browsers.rend(); ++it) {
    TbvTabSheet* sheet = mainPage_->FindByBrowser(**it);
    if (!sheet || std::find(list.begin(), list.end(), (*it)->Name()) == list.end()) continue;
    const UString name = (*it)->Name();
    browsers_.Remove(**it);
    if (EqualsAsciiNoCase(lastActivatedPage_, name)) lastActivatedPage_.clear();
    mainPage_->ClosePage(*sheet);
    if (!closed.empty()) closed += u"||";
    closed += name;
  }
  // Set to whether any page closed, so a call that closes nothing also clears a pending change.
  pagesChanged_ = !closed.empty();
  return closed;
}

void TBVMainFrm::FreeContainerOf(TBvWB& browser) {
  // A tab page is closed by its browser's name; any other browser that holds no layer is left as
  // it is.
  if (mainPage_ && mainPage_->FindByBrowser(browser)) {
    ClosePages(browser.Name());
    return;
  }
  // A layer goes with its browser.
  TBvLayoutPanel* layer = LayerOf(browser);
  if (!layer) return;
  browsers_.Remove(browser);
  // Stopping at the first match is what allows the removal during the walk.
  ForEachLayer([&](TBvLayoutPanel& parent, TBvLayoutPanel& child) {
    if (&child != layer) return false;
    parent.RemoveChild(child);
    return true;
  });
}

TBvLayoutPanel* TBVMainFrm::LayerOf(const TBvWB& browser) {
  TBvLayoutPanel* found = nullptr;
  ForEachLayer([&](TBvLayoutPanel&, TBvLayoutPanel& child) {
    if (child.Browser() == &browser) found = &child;
    return found != nullptr;
  });
  return found;
}

// Depth-first over an explicit stack; each child is visited before its own children are queued,
// and a true answer ends the whole walk at once, so visit may remove the child it was given.
void TBVMainFrm::ForEachLayer(
    const std::function<bool(TBvLayoutPanel& parent, TBvLayoutPanel& child)>& visit) {
  if (!rootPanel_) return;
  std::vector<TBvLayoutPanel*> pending{rootPanel_.get()};
  while (!pending.empty()) {
    TBvLayoutPanel* panel = pending.back();
    pending.pop_back();
    for (const auto& child : panel->Children()) {
      if (visit(*panel, *child)) return;
      pending.push_back(child.get());
    }
  }
}

TExtWB& TBVMainFrm::CreatePopup() {
  popups_.push_back(std::make_unique<TExtWB>());
  TExtWB& popup = *popups_.back();
  // The popup stays above the main window when one exists; its browser is hooked here but not
  // registered.
  if (window_) gtk_window_set_transient_for(GTK_WINDOW(popup.Window()), GTK_WINDOW(window_));
  HookBrowser(popup.Browser());
  return popup;
}

TExtWB* TBVMainFrm::PopupOf(const TBvWB& browser) {
  for (auto& popup : popups_)
    if (&popup->Browser() == &browser) return popup.get();
  return nullptr;
}

void TBVMainFrm::FreePopup(TExtWB& popup) {
  // Unregistered and hidden at once, destroyed only on the next idle turn; by then it may already
  // have been erased, and then erase_if matches nothing.
  browsers_.Remove(popup.Browser());
  popup.Hide();
  // Later: the call that frees it may come from the popup's own page.
  struct Later {
    TBVMainFrm* frame;
    TExtWB* popup;
  };
  g_idle_add(
      +[](void* data) {
        std::unique_ptr<Later> later(static_cast<Later*>(data));
        std::erase_if(later->frame->popups_,
                      [&](const auto& p) { return p.get() == later->popup; });
        return G_SOURCE_REMOVE;
      },
      new Later{this, &popup});
}

void TBVMainFrm::SetWindowTitle(const UString& title) {
  // A page still loading has no title yet: the window keeps the one it has.
  if (window_ && !title.empty())
    gtk_window_set_title(GTK_WINDOW(window_), TextToUtf8(title).c_str());
}

}  // namespace bv::shell
