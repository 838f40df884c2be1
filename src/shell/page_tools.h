// What a page's browser offers beyond navigating: its source, cookies and character set, a
// window showing its source, its properties, printing, and the mouse being over it.
#pragma once

#include <functional>

#include "base/ustring.h"

typedef struct _GtkWidget GtkWidget;

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

using TextAnswer = std::function<void(const UString& text)>;

// The page's HTML source as loaded (empty when it cannot be read). Its web process answers: not
// while one of its pages waits in a call to the host.
void ReadPageSource(TBvWB& browser, TextAnswer done);
// The cookies the page's document can read ("name=value; ..."); asked of the network side.
void ReadPageCookies(TBvWB& browser, TextAnswer done);
// The character set of the document's response, else the view's encoding.
UString PageCharset(TBvWB& browser);

// A window with the page's source; the page's title and address; printing.
void ShowPageSource(TBvWB& browser, GtkWidget* parent);
void ShowPageProperties(TBvWB& browser, GtkWidget* parent);
enum class PrintStep { kPrint, kPreview, kSetup };
void PrintPage(TBvWB& browser, GtkWidget* parent, PrintStep step);

// Whether the mouse is over a browser or layer of one of the ","-separated names.
bool MouseIsOver(TBVMainFrm& frame, UStringView names);

}  // namespace bv::shell
