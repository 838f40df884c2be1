// run, stop, the thread lookups, call, callsystem and autocallBack.
#include "browser/bv_web.h"
#include "data/app_thread.h"
#include "script/script_manage.h"
#include "shell/command_context.h"
#include "shell/late_call.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"

namespace bv::shell::commands {

void Run(CommandContext& c) {
  if (c.argc() == 0) return;
  TBvWB* browser = &c.sender;
  if (c.argc() >= 4) {
    if (TBvWB* named = c.frame.FindBrowser(c.Text(3))) browser = named;
  }
  const auto thread = StartAppThread(c.Text(0), c.Text(1), c.Text(2), browser->Handle());
  if (thread) c.result = PageValue::Integer(thread->ThreadHandle());
}

void Stop(CommandContext& c) {
  if (c.argc() == 0) return;
  TScriptManage::Instance().StopThreads(static_cast<int32_t>(c.args[0].AsInteger(0)));
}

void GetThreadId(CommandContext& c) {
  if (c.argc() == 0 || c.args[0].IsUndefined() || c.args[0].IsNull()) {
    c.result = PageValue::Integer(-1);
    return;
  }
  c.result = PageValue::Integer(TScriptManage::Instance().IDOfThreadName(c.Text(0)));
}

void GetThreadName(CommandContext& c) {
  if (c.argc() < 2) return;
  const auto id = static_cast<int32_t>(c.args[0].AsInteger(0));
  c.result = PageValue::Text(TScriptManage::Instance().ThreadNameOfID(id));
}

void GetThreadHandle(CommandContext& c) {
  if (c.argc() < 2) {
    c.result = PageValue::Integer(0);
    return;
  }
  c.result = PageValue::Integer(TScriptManage::Instance().HandleOfThread(c.Text(0)));
}

// The page that asks is blocked in this call and shares its web process with every other view
// of the window: the call text runs after the answer, and its value cannot be the answer.
void CallPageText(CommandContext& c) {
  if (c.argc() < 2) return;
  TBvWB* target = c.frame.FindBrowser(c.Text(0));
  if (!target) return;
  const bool direct = c.argc() < 3 || c.args[2].IsUndefined() || c.args[2].AsBoolean();
  AnswerWithCallText(c, *target, direct, c.Text(1), true);
}

void CallSystem(CommandContext& c) {
  if (c.argc() == 0) return;
  RunJsCall(c.frame.SystemWeb(), true, c.Text(0));
}

void AutoCallBack(CommandContext& c) {
  if (c.argc() < 2) return;
  const bool enabled = c.argc() < 3 || c.args[2].AsBoolean();
  shell::AutoCallBack(c.frame.Callbacks(), c.sender.Name(), c.Text(0), c.Text(1), enabled);
}

}  // namespace bv::shell::commands
