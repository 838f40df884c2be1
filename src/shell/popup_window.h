// TExtWB: a small undecorated window of its own with one browser, which pages create by name to
// show notices, dialogs and floating panels. It stays inside the work area and its first showing
// does not take the focus.
#pragma once

#include <functional>
#include <memory>

#include "browser/bv_web.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

class TExtWB {
 public:
  static constexpr int kClosedItself = 1;
  static constexpr int kFreed = 2;
  static constexpr int kHidden = 7;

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
  // Shows `url` (none: what it shows) centred and modal; `done` gets the modal result when the
  // modal showing ends: kClosedItself, kHidden, or kFreed.
  void ShowModal(const UString& url, const UString& caption, std::function<void(int)> done);
  bool IsModal() const { return static_cast<bool>(modalDone_); }
  void BringToTop();
  // Hiding ends a modal showing with kHidden.
  void Hide();
  void SetAlpha(int alpha);
  void SetSize(int width, int height);
  // Pulls the window back inside the work area.
  void KeepOnScreen();

 private:
  GtkWidget* window_ = nullptr;
  std::unique_ptr<TBvWB> browser_;
  void EndModal(int result);
  // A window's own content: the popup's page address of a file, else the text as given.
  void Load(const UString& url);

  std::function<void(int)> modalDone_;
  int wantedLeft_ = -1;
  int wantedTop_ = -1;
};

}  // namespace bv::shell
