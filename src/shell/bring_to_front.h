// Restores a window and puts it in front of the others.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace bv::shell {

// Shows the window again when it was hidden or minimised, raises it and gives it the focus.
void BringToFront(GtkWidget* window);

}  // namespace bv::shell
