// TbvMainPage: the tab control of an app window, whose pages are browsers. No tabs are shown:
// pages are switched by the program only. TbvTabSheet: one page and its browser.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "browser/bv_web.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

class TbvTabSheet {
 public:
  TbvTabSheet(UString pageName, UString caption, TBvWB* related);
  ~TbvTabSheet();
  TbvTabSheet(const TbvTabSheet&) = delete;
  TbvTabSheet& operator=(const TbvTabSheet&) = delete;

  const UString& PageName() const { return pageName_; }
  const UString& Caption() const { return caption_; }
  TBvWB& Browser() { return *browser_; }
  GtkWidget* Widget() const;

 private:
  UString pageName_;
  UString caption_;
  std::unique_ptr<TBvWB> browser_;
};

class TbvMainPage {
 public:
  TbvMainPage();
  ~TbvMainPage();
  TbvMainPage(const TbvMainPage&) = delete;
  TbvMainPage& operator=(const TbvMainPage&) = delete;

  GtkWidget* Widget() const { return notebook_; }

  // Adds a page behind the others; the active page stays active.
  TbvTabSheet& AddPage(UString pageName, UString caption, TBvWB* related);
  // Frees the page and its browser.
  void ClosePage(TbvTabSheet& sheet);

  int PageCount() const { return static_cast<int>(sheets_.size()); }
  TbvTabSheet& Page(int index) { return *sheets_[static_cast<size_t>(index)]; }
  TbvTabSheet* ActivePage();
  int ActivePageIndex() const;
  void SetActivePage(int index);
  TbvTabSheet* FindByName(UStringView pageName);
  TbvTabSheet* FindByBrowser(const TBvWB& browser);

 private:
  GtkWidget* notebook_ = nullptr;
  std::vector<std::unique_ptr<TbvTabSheet>> sheets_;  // in the order of the notebook's pages
};

// A page address as pages are compared: "file:///" dropped, "/" as "\", "%20" as a blank, lower
// case.
UString ComparablePageUrl(UStringView url);

}  // namespace bv::shell
