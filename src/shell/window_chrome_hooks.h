// The window behaviour pages ask for without calling the host: elements marked with a "move"
// attribute drag (or, with a resize cursor, resize) the window they sit in, a double click on
// them maximises the main window, and the caption's page buttons call the pages' handlers.
#pragma once

#include <functional>

#include "base/ustring.h"

typedef struct _GtkWindow GtkWindow;

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;
class TCaption;

// `target` answers the window a press in `browser` moves or resizes, or that a double click
// maximises (nullptr: none).
void HookHtmlWindowDrag(TBvWB& browser, std::function<GtkWindow*(bool doubleClick)> target);

// Key presses in `browser` go to the page hot keys first; files dropped on it (an app's views,
// not popups) go to "onDropFile" one by one until a handler answers true.
void HookHotKeysAndDrops(TBVMainFrm& frame, TBvWB& browser);

// The caption's iskin, ireport and ilogin buttons call onSystemBtn3, 4 and 5.
void HookCaptionPageButtons(TBVMainFrm& frame, TCaption& caption);

}  // namespace bv::shell
