// TExtWB: a small undecorated window of its own with one browser, which pages create by name to
// show notices, dialogs and floating panels. It stays inside the work area and its first showing
// does not take the focus.
#pragma once

#include <memory>

#include "browser/bv_web.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

class TExtWB {
 public:
  TExtWB();
  ~TExtWB();
  TExtWB(const TExtWB&) = delete;
  TExtWB& operator=(const TExtWB&) = delete;

  TBvWB& Browser() { return *browser_; }
  GtkWidget* Window() const { return window_; }

  // Shows `content` at the work area's bottom-right corner: a "javascript:" call, a file path or
  // HTML text.
  void Pop(const UString& content, const UString& caption);
  // Shows the window at the remembered position (none: where it is).
  void ShowAt(int left, int top);
  void Show();
  void BringToTop();
  void Hide();
  void SetAlpha(int alpha);
  void SetSize(int width, int height);
  // Pulls the window back inside the work area.
  void KeepOnScreen();

 private:
  GtkWidget* window_ = nullptr;
  std::unique_ptr<TBvWB> browser_;
  int wantedLeft_ = -1;
  int wantedTop_ = -1;
};

}  // namespace bv::shell
