/*
 * Builds one layer as a GTK overlay over a column: a box for top layers, a middle row of left,
 * client and right boxes, then a box for bottom layers. Docked children are packed into the box
 * for their edge, and floating ones become overlay children placed by their margins. The panel
 * owns its children and its browser, and holds its overlay by a reference of its own until the
 * destructor destroys it. Find searches the tree depth first.
 */
#include "shell/layout_panel.h"

#include <gtk/gtk.h>

#include "base/ascii_text.h"

namespace bv::shell {

namespace {

GtkWidget* Box(GtkOrientation orientation) {
  return gtk_box_new(orientation, 0);
}

}  // namespace

TBvLayoutPanel::TBvLayoutPanel(UString name) : name_(std::move(name)) {
  // The sunk reference keeps the overlay alive after it leaves a parent; it is released only in
  // the destructor.
  overlay_ = GTK_WIDGET(g_object_ref_sink(gtk_overlay_new()));
  GtkWidget* column = Box(GTK_ORIENTATION_VERTICAL);
  tops_ = Box(GTK_ORIENTATION_VERTICAL);
  bottoms_ = Box(GTK_ORIENTATION_VERTICAL);
  GtkWidget* middle = Box(GTK_ORIENTATION_HORIZONTAL);
  lefts_ = Box(GTK_ORIENTATION_HORIZONTAL);
  rights_ = Box(GTK_ORIENTATION_HORIZONTAL);
  client_ = Box(GTK_ORIENTATION_VERTICAL);
  gtk_box_pack_start(GTK_BOX(column), tops_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), middle, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(column), bottoms_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(middle), lefts_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(middle), client_, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(middle), rights_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(overlay_), column);
}

TBvLayoutPanel::~TBvLayoutPanel() {
  // Children and the browser go first, while their widgets still sit inside this overlay.
  children_.clear();
  browser_.reset();
  gtk_widget_destroy(overlay_);
  // Destroying takes the overlay out of its parent; the unref drops the reference taken in the
  // constructor.
  g_object_unref(overlay_);
}

TBvLayoutPanel& TBvLayoutPanel::AddChild(UString name, LayerAlign align, int width, int height) {
  auto child = std::make_unique<TBvLayoutPanel>(std::move(name));
  child->align_ = align;
  GtkWidget* w = child->Widget();
  switch (align) {
    // The first top layer is the topmost, the first bottom one the lowest; likewise sideways.
    case LayerAlign::kTop:
      // Packing from the start of the top box puts the first top layer nearest the top, and
      // packing from the end of the bottom box puts the first bottom layer lowest.
      gtk_box_pack_start(GTK_BOX(tops_), w, FALSE, FALSE, 0);
      break;
    case LayerAlign::kBottom:
      gtk_box_pack_end(GTK_BOX(bottoms_), w, FALSE, FALSE, 0);
      break;
    case LayerAlign::kLeft:
      gtk_box_pack_start(GTK_BOX(lefts_), w, FALSE, FALSE, 0);
      break;
    case LayerAlign::kRight:
      gtk_box_pack_end(GTK_BOX(rights_), w, FALSE, FALSE, 0);
      break;
    case LayerAlign::kClient:
      gtk_box_pack_start(GTK_BOX(client_), w, TRUE, TRUE, 0);
      break;
    case LayerAlign::kNone:
      // Start alignment makes the margins set by MoveTo measure from the overlay's top left
      // corner.
      gtk_widget_set_halign(w, GTK_ALIGN_START);
      gtk_widget_set_valign(w, GTK_ALIGN_START);
      gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), w);
      break;
  }
  // SetSize runs after align_ is set, because it reads it.
  child->SetSize(width, height);
  children_.push_back(std::move(child));
  return *children_.back();
}

void TBvLayoutPanel::RemoveChild(const TBvLayoutPanel& child) {
  // Destroying the child removes its widget from whichever box holds it.
  std::erase_if(children_, [&](const auto& c) { return c.get() == &child; });
}

TBvLayoutPanel* TBvLayoutPanel::Find(UStringView name) {
  // This panel is checked before its children, so the first match in depth-first order wins when
  // names repeat.
  if (EqualsAsciiNoCase(name_, name)) return this;
  for (auto& child : children_)
    if (TBvLayoutPanel* found = child->Find(name)) return found;
  return nullptr;
}

void TBvLayoutPanel::SetSize(int width, int height) {
  // A docked layer's size across its edge is fixed; along it the layer stretches.
  // A client layer takes what is left.
  const bool vertical = align_ == LayerAlign::kTop || align_ == LayerAlign::kBottom;
  const bool sideways = align_ == LayerAlign::kLeft || align_ == LayerAlign::kRight;
  const bool client = align_ == LayerAlign::kClient;
  // -1 leaves a dimension to GTK; a top layer asked for 300x40 requests -1x40, a floating one
  // 300x200 requests both, and a client layer requests neither.
  gtk_widget_set_size_request(overlay_, vertical || client || width <= 0 ? -1 : width,
                              sideways || client || height <= 0 ? -1 : height);
}

void TBvLayoutPanel::SetLimits(int minWidth, int minHeight, int, int) {
  // GTK knows minimum sizes only; a layer's maximum is kept by its fixed size.
  int width = 0, height = 0;
  // An unset -1 counts as below any positive minimum: a top layer at -1x40 with minWidth 100
  // becomes 100x40.
  gtk_widget_get_size_request(overlay_, &width, &height);
  if (minWidth > 0 && width < minWidth) width = minWidth;
  if (minHeight > 0 && height < minHeight) height = minHeight;
  gtk_widget_set_size_request(overlay_, width, height);
}

void TBvLayoutPanel::MoveTo(int left, int top) {
  // Docked layers are placed by their box, so this does nothing for them.
  if (align_ != LayerAlign::kNone) return;
  gtk_widget_set_margin_start(overlay_, left);
  gtk_widget_set_margin_top(overlay_, top);
}

void TBvLayoutPanel::SetContent(GtkWidget* content) {
  // The content shares client_ with any client-aligned children.
  gtk_box_pack_start(GTK_BOX(client_), content, TRUE, TRUE, 0);
}

TBvWB& TBvLayoutPanel::CreateBrowser(TBvWB* related) {
  // Made once; later calls return the existing browser and ignore `related`.
  if (!browser_) {
    browser_ = std::make_unique<TBvWB>(related);
    SetContent(browser_->Widget());
  }
  return *browser_;
}

void TBvLayoutPanel::Navigate(const UString& url) {
  if (browser_) browser_->Navigate(url);
}

}  // namespace bv::shell
