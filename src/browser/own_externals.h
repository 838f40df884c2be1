// The operations window.external answers itself (dispatch ids 0 to 10).
#pragma once

#include <vector>

#include "browser/page_value.h"

namespace bv {

// What the operations need from the control that hosts the page.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // Calls a global function of the page; its answer is not wanted.
  virtual void CallPageFunction(const UString& name, std::vector<UString> args) = 0;
  // Returns after `ms` milliseconds while the user interface keeps running.
  virtual void Sleep(int ms) = 0;
};

// Runs the own operation `id` (0..10) with the arguments in call order.
PageValue InvokeOwnExternal(int id, const std::vector<PageValue>& args, PageHost& host);

// The current local time in seconds since 1970-01-01 plus zone x 3600.
std::int64_t LocalTimestamp(int zoneHours);

// matchcall: calls `function` once per match of `expression` in `source` with the named groups'
// texts; whether there was a match.
bool MatchCall(PageHost& host, const UString& function, UStringView groupNames, UStringView source,
               UStringView expression);

}  // namespace bv
