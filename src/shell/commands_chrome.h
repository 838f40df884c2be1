// The window.external names of the window's chrome: themes and full screen.
#pragma once

#include <vector>

#include "browser/page_value.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

const std::vector<UString>& ChromeCommandNames();

// Runs the command when it is one of ChromeCommandNames (any case); false otherwise.
bool RunChromeCommand(TBVMainFrm& frame, TBvWB& sender, const UString& name,
                      const std::vector<PageValue>& args, PageValue& result);

}  // namespace bv::shell
