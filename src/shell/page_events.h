// The navigation events of a browser of the main window: the active page's title in the window's
// title, a retry page for a failed navigation, new windows opened as tab pages, and a page that
// closes itself freeing what holds it.
#pragma once

#include "base/ustring.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

void HookPageEvents(TBVMainFrm& frame, TBvWB& browser);

// The page shown when a navigation fails: its code and a link that tries again.
UString NavigationErrorPage(int code, UStringView url);

// Whether the load that just ended failed (its end is no document; the retry page follows).
bool TakeFailedLoad(TBvWB& browser);

// Whether a document title goes to the window's title.
bool IsWindowTitle(UStringView title);

}  // namespace bv::shell
