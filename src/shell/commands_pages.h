// The window.external commands that manage tab pages, layers and the window, and the browser
// sub-commands of "call".
#pragma once

#include <vector>

#include "browser/page_value.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

const std::vector<UString>& PageCommandNames();

// Runs `name` (upper case) when it is one of these commands; false otherwise.
bool RunPageCommand(TBVMainFrm& frame, TBvWB& sender, const UString& name,
                    const std::vector<PageValue>& args, PageValue& result);

}  // namespace bv::shell
