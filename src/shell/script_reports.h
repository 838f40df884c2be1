// What app threads report to the page that started them: their output lines (_echo or _log),
// their download speed (_speed, with _returnSpeed) and their end (_runover, with _return). The
// page functions are named by the script's own variables; _WEBHandle names the page's browser.
// Report calls into pages are serialised by one busy flag; failed calls go to the logs.
#pragma once

#include "base/ustring.h"
#include "script/runner.h"

namespace bv {
class TSScripter;
class TDoScript;
}  // namespace bv

namespace bv::shell {

class TBVMainFrm;

// "$$" + the outermost thread's handle + "_" + app + "_" + script file + "$$ ".
UString ThreadLabel(TDoScript& thread);
// The handle number of the outermost thread of the thread's chain.
int32_t OutermostHandle(TDoScript& thread);

// Connects the thread registry's end, output and speed reports to the window's pages for as long
// as it lives.
class ScriptReports {
 public:
  explicit ScriptReports(TBVMainFrm& frame);
  ~ScriptReports();
  ScriptReports(const ScriptReports&) = delete;
  ScriptReports& operator=(const ScriptReports&) = delete;

  void RunOver(TDoScript& thread, bool success);
  void TraceLog(TDoScript& thread, const UString& text);
  void ShowSpeed(TDoScript& thread, const UString& text, double speed);

 private:
  TBVMainFrm& frame_;
};

}  // namespace bv::shell
