// TBvLayoutPanel: one layer of a window. It docks child layers at its edges the way a form
// aligns panels (tops first, then bottoms, lefts, rights, the client in what is left) and shows
// at most one thing of its own in the client area: its browser or the tab control.
#pragma once

#include <memory>
#include <vector>

#include "browser/bv_web.h"
#include "shell/layout_file.h"

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

class TBvLayoutPanel {
 public:
  explicit TBvLayoutPanel(UString name);
  ~TBvLayoutPanel();
  TBvLayoutPanel(const TBvLayoutPanel&) = delete;
  TBvLayoutPanel& operator=(const TBvLayoutPanel&) = delete;

  const UString& Name() const { return name_; }
  GtkWidget* Widget() const { return overlay_; }

  // Adds a child layer, docked by `align`; a layer without alignment floats at its position.
  TBvLayoutPanel& AddChild(UString name, LayerAlign align, int width, int height);
  void RemoveChild(const TBvLayoutPanel& child);
  // This panel or a descendant by name, ignoring case.
  TBvLayoutPanel* Find(UStringView name);
  const std::vector<std::unique_ptr<TBvLayoutPanel>>& Children() const { return children_; }

  LayerAlign Align() const { return align_; }
  void SetSize(int width, int height);
  void SetLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
  // Floating layers only: their place in the parent.
  void MoveTo(int left, int top);

  // What fills the client area (the tab control); the panel does not own it.
  void SetContent(GtkWidget* content);
  TBvWB& CreateBrowser(TBvWB* related);
  TBvWB* Browser() const { return browser_.get(); }
  void Navigate(const UString& url);

 private:
  UString name_;
  LayerAlign align_ = LayerAlign::kNone;
  GtkWidget* overlay_ = nullptr;  // floating children above the docked ones
  GtkWidget* tops_ = nullptr;
  GtkWidget* bottoms_ = nullptr;
  GtkWidget* lefts_ = nullptr;
  GtkWidget* rights_ = nullptr;
  GtkWidget* client_ = nullptr;
  std::unique_ptr<TBvWB> browser_;
  std::vector<std::unique_ptr<TBvLayoutPanel>> children_;
};

}  // namespace bv::shell
