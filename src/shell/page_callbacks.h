// How the host calls into pages: the handlers pages register for host events (autocallBack), the
// call of a registered handler, and call texts run in a page ("call", "callsystem").
//
// Calls into a page are asynchronous: the answer comes to `done` later. Nothing here waits for a
// page, since every view of a window shares one web process and the page that asked may be
// blocked in its own call to the host.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "browser/page_value.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

using PageAnswer = std::function<void(const PageValue& answer)>;

// autocallBack: registers `browserName`/`function` for `event`, or removes the event's entry when
// `enabled` is false. "onDoSkinChange" keeps one handler per browser; every other event one.
void AutoCallBack(std::map<UString, UString>& callbacks, UStringView browserName, UStringView event,
                  UStringView function, bool enabled);

// Calls every "browser/function" of `reference` ("||"-joined) that names a live browser, with
// text arguments; `done` gets the last call's answer (undefined when nothing was called, Null
// when a reference is malformed).
void CallPageCallback(TBVMainFrm& frame, UStringView reference, const std::vector<UString>& args,
                      PageAnswer done = nullptr);

// Whether a page registered a handler for `event`.
bool HasEventHandler(TBVMainFrm& frame, UStringView event);

// The same for the handler registered for `event` (none: `done` gets undefined at once).
void CallEventHandler(TBVMainFrm& frame, UStringView event, const std::vector<UString>& args,
                      PageAnswer done = nullptr);

// For events whose answer decides (closing, navigating): runs a nested loop until the page
// answers, at most `timeoutMs`; `fallback` when it does not. Never call it from inside a page's
// call to the host: that page's process cannot answer before the call returns.
PageValue CallEventHandlerAndWait(TBVMainFrm& frame, UStringView event,
                                  const std::vector<UString>& args, int timeoutMs,
                                  const PageValue& fallback);

// Runs a call text in `browser`: with `direct` and a text that is one call, the page function is
// called with the parsed arguments and `done` gets its value; otherwise the text runs as script
// and `done` gets undefined. Errors give undefined.
void RunJsCall(TBvWB& browser, bool direct, UStringView text, PageAnswer done = nullptr);

}  // namespace bv::shell
