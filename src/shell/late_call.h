// Calls from one page into another that answer the asking page later, when they can: the asking
// page waits in its call to the host, so a page of its own web process can run only after the
// answer. Such a page gets its call after the answer (undefined); a page of another process
// answers with the value.
#pragma once

#include <functional>

#include "base/ustring.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;
struct CommandContext;

// The longest a call waits for a page's load or its answer.
inline constexpr int kPageWaitMs = 5000;

// Runs `then` once `browser` has finished loading (at once when it is not loading), or after
// `timeoutMs`; not at all when the browser is gone by then.
void WhenLoaded(TBVMainFrm& frame, TBvWB& browser, int timeoutMs, std::function<void(TBvWB&)> then);

// Runs the call text in `target` (after its load when `waitForLoad`) for the page call `c`.
void AnswerWithCallText(CommandContext& c, TBvWB& target, bool direct, const UString& text,
                        bool waitForLoad);

}  // namespace bv::shell
