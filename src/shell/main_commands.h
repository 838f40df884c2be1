// The window.external names the main window answers (beyond the browser control's own): one
// table of rows {name, handler}, in the order the names are added to every browser.
#pragma once

#include <vector>

#include "browser/page_value.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

const std::vector<UString>& MainCommandNames();

// Runs the command `name` (upper case) for the page in `sender`; unknown names leave `result`.
void RunMainCommand(TBVMainFrm& frame, TBvWB& sender, const UString& name,
                    const std::vector<PageValue>& args, PageValue& result);

}  // namespace bv::shell
