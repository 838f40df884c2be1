// TCaption: the caption the program paints itself on an undecorated window: the theme's
// background tiled, the program icon, the title in the theme's colour and the six picture
// buttons, with their hover pictures, clicks and double clicks.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "base/ustring.h"
#include "shell/theme.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace bv::shell {

inline constexpr int kCaptionHeight = 30;

class TCaption {
 public:
  TCaption(GtkWidget* window, TBvTheme& theme);
  ~TCaption();
  TCaption(const TCaption&) = delete;
  TCaption& operator=(const TCaption&) = delete;

  // Removes the window's own decoration and puts the caption above the content; the answer is
  // what goes into the window.
  GtkWidget* Wrap(GtkWidget* content);
  // Paints again (after a theme change).
  void Repaint();
  // Full screen: the window covers the screen without the caption.
  void SetFullScreen(bool on);
  bool FullScreen() const { return fullScreen_; }

  // The index of kCaptionButtons under the caption point, -1 for none.
  int ButtonAt(int x, int y);

  // The page buttons (iskin, ireport, ilogin) with the screen point below the button.
  std::function<void(UStringView button, int x, int y)> OnPageButton;
  // A double click on the close button: the process ends without asking anyone.
  std::function<void()> OnEndNow;

 private:
  void Paint(void* cairo);
  void SetHover(int index);
  bool Press(int button, int clicks, double x, double y);
  bool Maximized() const;
  void ToggleMaximized();

  GtkWidget* window_;
  GtkWidget* area_ = nullptr;
  TBvTheme& theme_;
  GdkPixbuf* icon_ = nullptr;
  int hover_ = -1;
  bool fullScreen_ = false;
  std::optional<std::pair<int, int>> dragFrom_;  // a press on the caption's empty part
};

}  // namespace bv::shell
