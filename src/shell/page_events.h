// The navigation events of a browser of the main window: the active page's title in the window's
// title, a retry page for a failed navigation, new windows opened as tab pages, a page that
// closes itself freeing what holds it, the page callbacks of loading, status, progress and the
// navigation veto, and the page's message boxes.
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

// A page's load progress in percent as pages are told it.
int ProgressPercent(int progress, int maximum);

// "onDocComplete" for a finished top-level document (not a layer's, not an about: page).
void ReportDocumentComplete(TBVMainFrm& frame, TBvWB& browser, const UString& url);

// Whether a document title goes to the window's title.
bool IsWindowTitle(UStringView title);

}  // namespace bv::shell
