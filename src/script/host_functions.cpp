/*
 * Sets up what every runner's interpreter sees. RegisterRunnerHost first registers all class and
 * function tables, then adds the predefined objects _Get, _RegExp, _SELF, _Request and _Parent.
 * These are bound to the runner's own object numbers. The runner functions handle output, pausing,
 * stopping, starting child runners and waiting for them, and compiling folders of scripts. Every
 * waiting loop keeps calling RunPendingCallbacks, so calls that children hand to this runner still
 * run while it waits. CompileForContainer builds a separate interpreter set up like the runner's
 * and returns a source's intermediate form.
 */
#include "script/host_functions.h"

#include <stdexcept>
#include <thread>

#include "engine/convert.h"
#include "script/call_args.h"
#include "script/dialog_functions.h"
#include "script/dll_exports.h"
#include "script/file_functions.h"
#include "script/http_class.h"
#include "script/http_functions.h"
#include "script/info_class.h"
#include "script/message_constants.h"
#include "script/picture_functions.h"
#include "script/plugin_hook.h"
#include "script/regexp_class.h"
#include "script/runjs.h"
#include "script/runner.h"
#include "script/runner_directory.h"
#include "script/script_container.h"
#include "script/scripter_class.h"
#include "script/text_functions.h"
#include "script/unit_files.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

using script::FunctionRow;

// lg, echo and print.
Value Echo(HostCall& call, TDoScript& runner) {
  const Value& msg = call.Arg(0);
  // A null second argument (not given) counts as false.
  const bool direct = !call.Arg(1).IsNull() && ArgBool(call, 1);
  // With HTMLFilter on and no forced message, the value is appended to HTMLOutput instead of being
  // reported.
  if (!runner.HTMLFilter || direct) {
    // A null message is reported as empty text.
    runner.ReportText(msg.IsNull() ? UString() : script::ToText(msg));
  } else if (msg.kind() == script::Kind::Boolean) {
    // Booleans are written as "True" or "False" here rather than going through ToText.
    runner.HTMLOutput += script::ToBool(msg) ? u"True" : u"False";
  } else {
    runner.HTMLOutput += script::ToText(msg);
  }
  return Value();
}

// Waits in steps of 1 ms, running calls handed over by children meanwhile.
void SleepFor(TDoScript& runner, int64_t ms) {
  // sleep(0) or a negative time returns at once, without serving any pending callbacks.
  if (ms <= 0) return;
  // The deadline is fixed once. Time spent running callbacks counts toward it, so a long callback
  // shortens the remaining wait rather than extending it.
  const int64_t end = TickCount() + ms;
  while (!runner.Terminated() && TickCount() < end) {
    runner.RunPendingCallbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Value Sleep(HostCall& call, TDoScript& runner) {
  SleepFor(runner, ArgInt64(call, 0));
  return Value();
}

Value Stop(HostCall& call, TDoScript& runner) {
  const Value& msg = call.Arg(0);
  // A message that fails to convert is ignored, so stop always reaches StopRunner. Empty text
  // shows nothing.
  if (!msg.IsNull()) {
    UString text;
    try {
      text = script::ToText(msg);
    } catch (...) {
    }
    if (!text.empty()) runner.ReportText(text);
  }
  runner.StopRunner();
  return Value();
}

Value RunThread(HostCall& call, TDoScript& runner) {
  const UString pathOrText = ArgText(call, 0);
  const UString name = ArgText(call, 1);
  const UString onStart = ArgText(call, 2);
  const UString onOver = ArgText(call, 3);
  const bool autoStart = ArgBool(call, 4);
  // shared_from_this requires that this runner is already owned by a shared_ptr. The child
  // receives that pointer as its parent.
  std::shared_ptr<TDoScript> self = runner.shared_from_this();
  // A host-supplied OnCreateThread hook takes precedence. Note that it takes the name second,
  // while TDoScript::Create takes it last.
  std::shared_ptr<TDoScript> child =
      runner.OnCreateThread ? runner.OnCreateThread(pathOrText, name, self, onOver, onStart)
                            : TDoScript::Create(pathOrText, self, onOver, onStart, name);
  // When no child could be made, the result is a null value and nothing is registered.
  if (!child) return Value();
  RememberRunner(child);
  // An unnamed child is keyed by its Id as decimal text, e.g. Id 17 gives "17".
  const UString key = name.empty() ? AsciiToText(std::to_string(child->Id())) : name;
  runner.AddChild(key, child);
  // The child inherits the parent's include, message, thread-creation and registration hooks and
  // its parameters, but its OnTerminate is cleared.
  child->OnIncludePath = runner.OnIncludePath;
  child->OnMessage = runner.OnMessage;
  child->OnCreateThread = runner.OnCreateThread;
  child->OnRegister = runner.OnRegister;
  child->Params = runner.Params;
  child->OnTerminate = nullptr;
  if (autoStart) {
    child->StartRunner();
  } else {
    // The parent keeps hold of a child it has not started. WaitForChild returns at once for such a
    // child.
    runner.HoldUnstartedChild(child);
  }
  // The script receives a TDoScripter object that refers to the child by its Id.
  return Value::FromObject(call.script.FindClass(u"TDoScripter"), child->Id());
}

// Waits for one child to end, in short slices so the child's end call into this script can run.
// A child that was never started cannot end: there is nothing to wait for.
void WaitForChild(TDoScript& runner, const std::shared_ptr<TDoScript>& child) {
  if (!child->Started()) return;
  // The wait runs in 5 ms slices and stops early if this runner is terminated.
  while (!runner.Terminated() && !child->WaitEnded(5))
    runner.RunPendingCallbacks();
  // One more pass after the child has ended runs a callback it queued between the last slice and
  // its end.
  runner.RunPendingCallbacks();
}

Value WaitThread(HostCall& call, TDoScript& runner) {
  const UString name = ArgText(call, 0);
  if (!name.empty()) {
    // An unknown name returns at once without waiting.
    if (auto child = runner.FindChild(name)) WaitForChild(runner, child);
    return Value();
  }
  // Children whose names were taken by later ones count too: this script started them.
  while (!runner.Terminated()) {
    // The loop repeats until no child is running. The 10 ms pause between children also serves
    // callbacks through SleepFor.
    std::shared_ptr<TDoScript> child = runner.FirstRunningChild();
    if (!child) break;
    WaitForChild(runner, child);
    SleepFor(runner, 10);
  }
  return Value();
}

// Registered for scripts that call it; include files stay plain text.
Value EncryptInclude(HostCall&, TDoScript&) {
  return Value();
}

Value EncryptScript(HostCall& call, TDoScript& runner) {
  const std::filesystem::path dir = TextToUtf8(ArgText(call, 0));
  const std::filesystem::path target = TextToUtf8(ArgText(call, 1));
  try {
    // An empty folder means the current working directory. The third argument is passed to
    // CompileDir as the version.
    CompileDir(dir.empty() ? std::filesystem::current_path() : dir, target, ArgInt(call, 2),
               [&runner](const std::filesystem::path& source, UStringView text) {
                 return CompileForContainer(runner, source, text);
               });
  } catch (const std::exception& e) {
    // Any std::exception, including the runtime_error of a failed compile, becomes a script error
    // carrying its UTF-8 message.
    script::ThrowError(Utf8ToText(e.what()));
  }
  return Value();
}

Value DebugTime(HostCall& call, TDoScript& runner) {
  const UString msg = call.Arg(0).IsNull() ? UString() : ArgText(call, 0);
  UString text = u"usedtime";
  if (!msg.empty()) text.append(u"(").append(msg).append(u")");
  // For example, debugtime('load') 1500 ms after StartTick reports "usedtime(load):1500", and
  // debugtime() reports "usedtime:1500".
  text.append(u":").append(AsciiToText(std::to_string(TickCount() - runner.StartTick)));
  runner.ReportText(text);
  return Value();
}

// lg, echo and print share one handler and differ only by name.
constexpr FunctionRow<TDoScript> kRows[] = {
    {u"procedure lg(const msg:variant='';ouput:boolean=false);", Echo,
     "Shows the value as a message, or in a template adds it to the page output (`ouput`: always "
     "as a message)."},
    {u"procedure echo(const msg:variant='';ouput:boolean=false);", Echo, "The same as `lg`."},
    {u"procedure print(const msg:variant='';ouput:boolean=false);", Echo, "The same as `lg`."},
    {u"procedure sleep(time:integer);", Sleep,
     "Pauses the script for `time` milliseconds, still serving calls from its threads."},
    {u"procedure stop(Msg:variant='');", Stop,
     "Shows the message when one is given and stops the script."},
    {u"function runthread(DstPathORText:String;ThreadName:String='';CallBackOnStart:string='';"
     u"CallBackOnOver:string='';autoStart:boolean=true):TDoScripter;",
     RunThread,
     "Starts a script file or text in a new runner thread (named, with start and end callbacks); "
     "its `TDoScripter` object."},
    {u"procedure waitthread(ThreadName:String='');", WaitThread,
     "Waits until the named thread, or every thread this script started, has ended."},
    {u"procedure encryptinclude(dir:string;sondir:boolean=false);", EncryptInclude,
     "Does nothing: include files stay plain text."},
    {u"procedure encryptscript(dir:string='';targetdir:string='complie';version:integer=3);",
     EncryptScript,
     "Compiles every script file (.dst) of a folder tree into containers in the same layout under "
     "`targetdir`."},
    {u"Procedure debugtime(msg:variant='');", DebugTime,
     "Shows the milliseconds since the script started, with the message."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoScript>> kRunnerFunctions = kRows;

namespace {

void RegisterClassesAndFunctions(TDoScript& runner, script::Interpreter& script) {
  RegisterMessageConstants(script);
  RegisterInfoClass(runner, script);
  RegisterInfoFunctions(runner, script);
  RegisterHttpClass(runner, script);
  RegisterScripterClass(runner, script);
  RegisterRegExpClass(runner, script);
  RegisterRegExpFunctions(runner, script);
  RegisterPictureFunctions(runner, script);
  RegisterFileFunctions(runner, script);
  // The functions (the order of registration is not visible to scripts: every name differs).
  script.AddFunctions(kRunnerFunctions, runner);
  RegisterDialogFunctions(runner, script);
  script.AddFunctions(kHttpFunctions, runner);
  RegisterTextFunctions(runner, script);
  script.AddFunctions(kScriptEngineFunctions, runner);
  script.AddFunctions(kLibraryExportFunctions, runner);
  RegisterPluginHook(runner, script);
}

}  // namespace

void RegisterRunnerHost(TDoScript& runner, script::Interpreter& script) {
  RegisterClassesAndFunctions(runner, script);
  // These lookups rely on the classes that RegisterClassesAndFunctions has just registered.
  const script::HostClass* scripter = script.FindClass(u"TDoScripter");
  script.AddObject(u"_Get", Value::FromObject(script.FindClass(u"ThttpGet"), runner.HttpId()));
  script.AddObject(u"_RegExp", Value::FromObject(script.FindClass(u"TRegExp"), runner.RegExpId()));
  script.AddObject(u"_SELF", Value::FromObject(scripter, runner.Id()));
  script.AddObject(u"_Request", Value::FromObject(script.FindClass(u"TInfo"), runner.RequestId()));
  std::shared_ptr<TDoScript> parent = runner.Parent();
  // A top-level runner without a parent gets _Parent bound to itself, so scripts never see a null
  // _Parent.
  script.AddObject(u"_Parent", Value::FromObject(scripter, parent ? parent->Id() : runner.Id()));
}

UString CompileForContainer(TDoScript& runner, const std::filesystem::path& source,
                            UStringView text) {
  // A fresh interpreter is used, so compiling never disturbs the runner's own interpreter state.
  script::Interpreter compiler;
  compiler.SetExtendedCharset(true);
  compiler.SetSource(text);
  compiler.SetParent(&script::Interpreter::GlobalUnit());
  // The source's own folder is searched first, then the runner's include folders in their order.
  compiler.IncludePaths().push_back(Utf8ToText(source.parent_path().string()));
  for (const auto& dir : runner.Interpreter().IncludePaths())
    compiler.IncludePaths().push_back(dir);
  // Units are read as the runner reads them; a missing one is this file's compile error.
  compiler.SetUnitLoader([&compiler](const std::u16string& unit) {
    return ReadUnitFile(unit, compiler.IncludePaths());
  });
  runner.PrepareInterpreter(compiler);  // the language "js", start variables, the whole host
  std::u16string form;
  if (!compiler.CompileToIntermediate(form)) {
    UString unit = Utf8ToText(source.string());
    // When the error lies in the file itself, ErrorUnit is empty and the parentheses are left out,
    // e.g. "a.dst:msg-3:7" versus "a.dst(util):msg-3:7".
    if (!compiler.ErrorUnit().empty()) unit += u"(" + compiler.ErrorUnit() + u")";
    throw std::runtime_error(
        TextToUtf8(unit + u":" + compiler.ErrorMessage() + u"-" + compiler.ErrorPos()));
  }
  return form;
}

}  // namespace bv
