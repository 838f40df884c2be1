/*
 * Holds the main window's tab pages in a GTK notebook with its tabs and border hidden, so only the
 * active page's browser view shows. Each TbvTabSheet owns one browser whose widget is its notebook
 * page. TbvMainPage keeps the sheets in a vector in the order they were added and maps vector
 * indexes to notebook pages by widget. ComparablePageUrl reduces page URLs to a common form so
 * that NewPage can find a page already showing one.
 */
#include "shell/main_page.h"

#include <gtk/gtk.h>

#include "base/ascii_text.h"

namespace bv::shell {

TbvTabSheet::TbvTabSheet(UString pageName, UString caption, TBvWB* related)
    : pageName_(std::move(pageName)),
      caption_(std::move(caption)),
      browser_(std::make_unique<TBvWB>(related)) {}

TbvTabSheet::~TbvTabSheet() = default;

GtkWidget* TbvTabSheet::Widget() const {
  return browser_->Widget();
}

TbvMainPage::TbvMainPage() {
  // ref_sink gives the object a reference of its own, so the notebook outlives removal from its
  // parent until the destructor's unref.
  notebook_ = GTK_WIDGET(g_object_ref_sink(gtk_notebook_new()));
  gtk_notebook_set_show_tabs(GTK_NOTEBOOK(notebook_), FALSE);
  gtk_notebook_set_show_border(GTK_NOTEBOOK(notebook_), FALSE);
}

TbvMainPage::~TbvMainPage() {
  // Sheets are freed first so that their browsers take their views out of the notebook before it
  // is destroyed.
  sheets_.clear();
  gtk_widget_destroy(notebook_);
  g_object_unref(notebook_);
}

TbvTabSheet& TbvMainPage::AddPage(UString pageName, UString caption, TBvWB* related) {
  // The active page is restored after appending, so a new page opens behind the current one; only
  // the first page becomes active.
  const int active = ActivePageIndex();
  auto sheet = std::make_unique<TbvTabSheet>(std::move(pageName), std::move(caption), related);
  gtk_widget_show(sheet->Widget());
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook_), sheet->Widget(), nullptr);
  sheets_.push_back(std::move(sheet));
  SetActivePage(active < 0 ? 0 : active);
  return *sheets_.back();
}

void TbvMainPage::ClosePage(TbvTabSheet& sheet) {
  for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
    if (it->get() != &sheet) continue;
    // The browser's destructor takes its view out of the notebook.
    sheets_.erase(it);
    return;
  }
}

TbvTabSheet* TbvMainPage::ActivePage() {
  const int index = ActivePageIndex();
  return index < 0 ? nullptr : sheets_[static_cast<size_t>(index)].get();
}

// Answers the vector index of the notebook's current page, or -1 when there is none or its widget
// belongs to no sheet.
int TbvMainPage::ActivePageIndex() const {
  const int page = gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook_));
  if (page < 0) return -1;
  GtkWidget* child = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook_), page);
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i]->Widget() == child) return static_cast<int>(i);
  return -1;
}

void TbvMainPage::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  const int page = gtk_notebook_page_num(GTK_NOTEBOOK(notebook_), Page(index).Widget());
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook_), page);
}

TbvTabSheet* TbvMainPage::FindByName(UStringView pageName) {
  for (auto& sheet : sheets_)
    if (EqualsAsciiNoCase(sheet->PageName(), pageName)) return sheet.get();
  return nullptr;
}

TbvTabSheet* TbvMainPage::FindByBrowser(const TBvWB& browser) {
  for (auto& sheet : sheets_)
    if (&sheet->Browser() == &browser) return sheet.get();
  return nullptr;
}

UString ComparablePageUrl(UStringView url) {
  UString text(url);
  if (StartsWithAsciiNoCase(text, u"file:///")) text.erase(0, 8);
  UString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, u"%20") == 0) {
      out.push_back(u' ');
      i += 2;
    } else {
      out.push_back(text[i] == u'/' ? u'\\' : AsciiLowerChar(text[i]));
    }
  }
  return out;
}

}  // namespace bv::shell
