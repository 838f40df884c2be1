/*
 * Passes a script thread's end, messages and progress figures to functions of the page it reports
 * to. The constructor installs handlers on the script registry, and the destructor removes them.
 * Each report reads the function name and extra arguments from the thread's variables, finds the
 * browser through _WEBHandle and calls the page function asynchronously. One process-wide busy
 * flag, set before each call and cleared in its answer, keeps the calls one at a time. A report
 * waits while pumping the main loop and gives up if the flag stays set.
 */
#include "shell/script_reports.h"

#include <glib.h>

#include "browser/bv_web.h"
#include "data/app_thread.h"
#include "engine/convert.h"
#include "platform/script_dialogs.h"
#include "script/script_manage.h"
#include "shell/log_files.h"
#include "shell/main_frm.h"

namespace bv::shell {

namespace {

using script::Value;

// An extras array longer than these limits drops the whole report rather than cutting it short.
constexpr int kMaxRunOverExtras = 7;
constexpr int kMaxSpeedExtras = 3;
// A page that never answers (it navigated away) must not hold every later report back.
constexpr int64_t kBusyLimitMs = 5000;

// One flag for the whole program: a report's page call is still running.
int64_t busySince = 0;

bool Busy() {
  // The flag lapses after kBusyLimitMs even if no answer ever clears it.
  return busySince != 0 && TickCount() - busySince < kBusyLimitMs;
}

void SetBusy() {
  busySince = TickCount();
  // Zero means not busy, so a tick count of exactly zero is stored as one.
  if (busySince == 0) busySince = 1;
}

void ClearBusy() {
  busySince = 0;
}

// Runs pending events until the flag is clear or `limitMs` has passed; whether it is clear.
bool WaitUntilNotBusy(int limitMs) {
  const int64_t until = TickCount() + limitMs;
  while (Busy() && TickCount() < until) {
    // Events are run without blocking so that the answer which clears the flag can arrive. When
    // nothing is pending, the loop sleeps one millisecond.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return !Busy();
}

void ProcessPendingEvents() {
  // At most 100 events are run, so a steady stream of events cannot keep the caller here.
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

bool Unset(const Value& value) {
  // An empty value, a null value and a value whose text is empty all count as unset.
  return value.IsEmpty() || value.IsNull() || script::ToText(value).empty();
}

UString TextOf(TDoScript& thread, UStringView name) {
  const Value value = thread.Interpreter().GetVariable(name);
  return Unset(value) ? UString() : script::ToText(value);
}

// The browser the thread reports to: its _WEBHandle.
TBvWB* ReportBrowser(TDoScript& thread) {
  const Value value = thread.Interpreter().GetVariable(u"_WEBHandle");
  if (!value.IsNumber()) return nullptr;
  // Only a number is taken as a handle; anything else, or a handle not in the table, gives no
  // browser.
  return HandleTable::Instance().Find<TBvWB>(static_cast<int32_t>(script::ToInt64(value)));
}

UString NumberText(double value) {
  return script::ToText(Value(value));
}

}  // namespace

int32_t OutermostHandle(TDoScript& thread) {
  TDoScript* outer = &thread;
  std::shared_ptr<TDoScript> hold;
  // Walks the parent links up to the outermost thread. hold keeps each parent alive while its own
  // Parent is asked for.
  while (std::shared_ptr<TDoScript> parent = outer->Parent()) {
    hold = parent;
    outer = hold.get();
  }
  return outer->Id();
}

UString ThreadLabel(TDoScript& thread) {
  UString app;
  UString file = thread.ScriptPath;
  if (auto* appThread = dynamic_cast<TDoThread*>(&thread)) {
    app = appThread->AppName;
    file = appThread->ScriptFile;
  }
  // A thread with handle 12 of app "novel" and file "/a/b/run.dst" gives "$$12_novel_run.dst$$ ".
  // A bare "run.dst" gives "run".
  const size_t slash = file.find_last_of(u"/\\");
  if (slash != UString::npos) {
    file.erase(0, slash + 1);
  } else if (file.ends_with(u".dst")) {
    file.resize(file.size() - 4);  // "app/name" names the script name.dst
  }
  return u"$$" + script::ToText(Value(OutermostHandle(thread))) + u"_" + app + u"_" + file + u"$$ ";
}

ScriptReports::ScriptReports(TBVMainFrm& frame) : frame_(frame) {
  TScriptManage& registry = TScriptManage::Instance();
  registry.OnThreadOver = [this](TSScripter& thread, bool terminated) {
    // The registry reports whether the thread was terminated; the page is told the opposite, as
    // success.
    RunOver(thread, !terminated);
  };
  registry.OnThreadMessage = [this](TSScripter& thread, const UString& text,
                                    TDoScript::MessageKind) { TraceLog(thread, text); };
  registry.SetProgressCallback([this](TSScripter& thread, const UString& speed, double progress) {
    ShowSpeed(thread, speed, progress);
  });
}

ScriptReports::~ScriptReports() {
  TScriptManage& registry = TScriptManage::Instance();
  registry.OnThreadOver = nullptr;
  registry.OnThreadMessage = nullptr;
  registry.SetProgressCallback(nullptr);
}

void ScriptReports::RunOver(TDoScript& thread, bool success) {
  if (TickCount() % 2 == 0) ProcessPendingEvents();
  TBvWB* browser = ReportBrowser(thread);
  const UString function = TextOf(thread, u"_runover");
  if (!browser || function.empty()) return;
  // If another page call is still busy after 5 seconds, this report is dropped.
  if (!WaitUntilNotBusy(5000)) return;

  std::vector<UString> args{script::ToText(Value(OutermostHandle(thread))),
                            success ? u"true" : u"false"};
  const Value extra = thread.Interpreter().GetVariable(u"_return");
  if (extra.IsText()) {
    args.push_back(script::ToText(extra));
  } else if (extra.IsArray()) {
    if (extra.Items().size() > kMaxRunOverExtras) return;
    for (const Value& item : extra.Items())
      args.push_back(script::ToText(item));
  }
  SetBusy();
  const UString label = ThreadLabel(thread);
  browser->CallPageFunction(function, args, [this, label, function](const PageValue& answer) {
    ClearBusy();
    // Only a null answer counts as a failure. It is logged at debug level 1 and shown in a dialog
    // at level 2.
    if (!answer.IsNull()) return;
    const UString message = u"RunOver - call " + function + u"():the page function failed";
    if (frame_.DebugLevel == 1) AppendLog(u"error", label + message);
    if (frame_.DebugLevel == 2) ShowMessageDialog(message, DialogKind::kInformation, {});
  });
}

void ScriptReports::TraceLog(TDoScript& thread, const UString& text) {
  ProcessPendingEvents();
  if (text.empty()) return;
  TBvWB* browser = ReportBrowser(thread);
  if (!browser) return;
  const UString label = ThreadLabel(thread);
  // A leading "#" marks a message for the log only: it is logged without the "#", and the page is
  // not called.
  if (text.starts_with(u'#')) {
    AppendLog(u"debug", label + text.substr(1));
    return;
  }
  // Texts that start with ":" reach the page but are never logged here.
  if (frame_.DebugLevel > 0 && !text.starts_with(u':')) AppendLog(u"debug", label + text);
  UString function = TextOf(thread, u"_echo");
  // _echo names the page function; when it is unset, _log is used.
  if (function.empty()) function = TextOf(thread, u"_log");
  if (function.empty()) return;
  const UString handle = script::ToText(Value(OutermostHandle(thread)));
  SetBusy();
  browser->CallPageFunction(
      function, {handle, text}, [this, label, function, handle, text](const PageValue& answer) {
        ClearBusy();
        if (!answer.IsNull() || frame_.DebugLevel <= 0) return;
        AppendLog(u"error", label + u"TraceLog - call " + function + u"(" + handle + u",'" + text +
                                u"'):the page function failed");
      });
}

void ScriptReports::ShowSpeed(TDoScript& thread, const UString& text, double speed) {
  ProcessPendingEvents();
  TBvWB* browser = ReportBrowser(thread);
  const UString function = TextOf(thread, u"_speed");
  if (!browser || function.empty()) return;
  std::vector<UString> args{script::ToText(Value(OutermostHandle(thread))), text,
                            NumberText(speed)};
  const Value extra = thread.Interpreter().GetVariable(u"_returnSpeed");
  if (extra.IsArray()) {
    if (extra.Items().size() > kMaxSpeedExtras) return;
    for (const Value& item : extra.Items())
      args.push_back(script::ToText(item));
  } else if (!Unset(extra)) {
    args.push_back(script::ToText(extra));
  }
  // The next tick brings a newer figure: wait no longer than one.
  if (!WaitUntilNotBusy(1000)) return;
  SetBusy();
  const UString label = ThreadLabel(thread);
  browser->CallPageFunction(function, args, [this, label, function](const PageValue& answer) {
    ClearBusy();
    if (!answer.IsNull() || frame_.DebugLevel <= 0) return;
    AppendLog(u"error", label + u"ShowSpeed - call " + function + u"():the page function failed");
  });
}

}  // namespace bv::shell
