// app: open another app (the hub starts it, or fronts it when it runs) or control them all.
#include "base/ascii_text.h"
#include "shell/app_processes.h"
#include "shell/app_request.h"
#include "shell/command_context.h"
#include "shell/main_frm.h"

namespace bv::shell::commands {

void App(CommandContext& c) {
  AppProcesses* processes = c.frame.Processes();
  if (c.argc() == 0 || !processes) return;
  const UString target = c.Text(0);
  if (EqualsAsciiNoCase(target, u"restore")) {
    processes->SendAll(u"TRAY_RESTORE", u"");
  } else if (EqualsAsciiNoCase(target, u"min")) {
    processes->SendAll(u"TRAY_MIN", u"");
  } else if (EqualsAsciiNoCase(target, u"close")) {
    processes->SendAll(u"CLOSE", u"");
  } else if (EqualsAsciiNoCase(target, u"quit")) {
    // Announced before this process goes, and this window closes whatever its page answers.
    processes->SendAllNow(u"CLOSE", u"");
    c.frame.Close(false);
  } else if (target == u"parent" || target.empty()) {
    if (c.argc() >= 3) processes->RunInSystemLayer(c.Text(2));
  } else {
    const bool layoutGiven = c.Has(1) && !c.args[1].IsNull() && !c.args[1].IsUndefined();
    const AppRequest request = ReadAppRequest(target, layoutGiven ? c.Text(1) : UString());
    processes->OpenApp(request.name, request.layoutFile, c.Text(2));
  }
}

}  // namespace bv::shell::commands
