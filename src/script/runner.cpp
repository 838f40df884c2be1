/*
 * TDoScript runs one script on its own thread, linked to a parent runner and to child runners.
 * Create takes a file path or script text; StartRunner keeps the runner alive through selfHold_
 * and starts the thread. Execute then prepares the interpreter, compiles and runs the script, and
 * EndRunner releases the tracked objects, unlinks the runner from its parent and signals waiters.
 * Children and host work reach a running script through a queue of PendingCall entries that its
 * interpreter drains at safe points. linksMutex_ guards the links, callsMutex_ the queue,
 * endMutex_ the start and end flags, and objectsMutex_ the tracked objects.
 */
#include "script/runner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ascii_text.h"
#include "engine/convert.h"
#include "platform/ui_thread.h"
#include "script/host_functions.h"
#include "script/script_cache.h"
#include "script/script_container.h"
#include "script/script_template.h"
#include "script/unit_files.h"
#include "text/app_path.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/handle_table.h"
#include "text/program_version.h"
#include "text/text_case.h"

namespace bv {

namespace fs = std::filesystem;
using script::Value;

// Milliseconds of the monotonic clock; only differences are meaningful, as against StartTick.
int64_t TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

fs::path ToPath(UStringView text) {
  return fs::path(TextToUtf8(text));
}

// The grammar a script file's extension names, or "" for other files (templates).
UString GrammarOfScriptFile(UStringView path) {
  const size_t dot = path.rfind(u'.');
  // A dot counts only when no '/' follows it, so "a/b.d/file" names no grammar.
  if (dot == UStringView::npos || path.find(u'/', dot) != UStringView::npos) return u"";
  const UStringView ext = path.substr(dot + 1);
  if (EqualsAsciiNoCase(ext, u"js")) return u"js";
  if (EqualsAsciiNoCase(ext, u"pas")) return u"pascal";
  if (EqualsAsciiNoCase(ext, u"c")) return u"c";
  if (EqualsAsciiNoCase(ext, u"bas") || EqualsAsciiNoCase(ext, u"vb")) return u"basic";
  return u"";
}

bool FileExists(UStringView path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(ToPath(path), ec);
}

// "line:col" as the error texts write it: "12 行,第 5".
UString PositionText(const UString& pos) {
  return StringReplaceAll(pos, u":", u" \u884c,\u7b2c ");
}

}  // namespace

// A procedure call a child hands to this runner's thread.
struct TDoScript::PendingCall {
  UString procedure;
  int32_t childId = 0;
  // Set under callsMutex_ when the script thread pops the call; from then on the waiting side must
  // neither run nor drop it.
  std::function<void()> work;  // instead of a procedure: host work that needs the script idle
  bool taken = false;
  // Set under callsMutex_ after the call ran, and announced on callsSignal_.
  bool done = false;
};

TDoScript::TDoScript(UStringView callBackOnOver, UStringView callBackOnStart,
                     UStringView threadName, const std::shared_ptr<TDoScript>& parent)
    : ThreadName(threadName),
      CallBackOnStart(callBackOnStart),
      CallBackOnOver(callBackOnOver),
      interpreter_(std::make_unique<script::Interpreter>()),
      request_(std::make_shared<TInfo>()),
      parent_(parent) {
  // The runner registers itself so it can be named by id_; the destructor removes the entry.
  id_ = HandleTable::Instance().Add(this);
  // The client is replaced by NewHttp: its number stands for the thread's current client.
  httpHandle_ = ScopedHandle(static_cast<THttpThread*>(this));
  interpreter_->SetExtendedCharset(true);
  // Default no-op handlers, so the progress callbacks can be called without checks.
  OnWork = [](int64_t) {};
  OnWorkBegin = [](int64_t) {};
  OnWorkEnd = [] {};
}

std::shared_ptr<TDoScript> TDoScript::Create(UStringView pathOrText,
                                             const std::shared_ptr<TDoScript>& parent,
                                             UStringView callBackOnOver,
                                             UStringView callBackOnStart, UStringView threadName) {
  // Create returns a shared_ptr because StartRunner later calls shared_from_this, which needs one.
  std::shared_ptr<TDoScript> runner(
      new TDoScript(callBackOnOver, callBackOnStart, threadName, parent));
  runner->TakePathOrText(pathOrText);
  return runner;
}

void TDoScript::TakePathOrText(UStringView pathOrText) {
  // An existing file is loaded; any other text, including a path to a file that does not exist,
  // becomes the source itself.
  if (FileExists(pathOrText)) {
    LoadScript(UString(pathOrText));
  } else {
    Source = UString(pathOrText);
  }
}

void TDoScript::AddEndAction(std::function<void()> action) {
  std::lock_guard lock(endActionsMutex_);
  endActions_.push_back(std::move(action));
}

TDoScript::~TDoScript() {
  HandleTable::Instance().Remove(id_);
  std::lock_guard lock(linksMutex_);
  // Each live child loses its parent link, taking its own lock while this runner's lock is held.
  for (auto& [key, weak] : children_)
    if (auto child = weak.lock()) {
      std::lock_guard childLock(child->linksMutex_);
      child->parent_.reset();
    }
}

void TDoScript::LoadScript(UString path) {
  // A path that is not an existing file and contains no ':' is searched for in the interpreter's
  // include paths.
  if (!FileExists(path) && path.find(u':') == UString::npos)
    path = ResolveInIncludePaths(path, interpreter_->IncludePaths());
  ScriptPath = path;
  UString cached = ScriptCache::Read(path);
  // The cache takes precedence over OnLoadScript and the file, and may hold an intermediate form
  // written by PrepareSource; an empty entry counts as a miss.
  if (!cached.empty()) {
    Source = cached;
    return;
  }
  // When set, the handler supplies the source; the file is then neither read nor cached here.
  if (OnLoadScript) {
    OnLoadScript(ScriptPath, Source);
    return;
  }
  if (FileExists(path)) {
    UString damage;
    Source = ReadScriptFile(ToPath(path), &damage);
    loadError_ = damage;
    // Only a read without damage is cached, so a damaged file is read and reported again on each
    // load.
    if (damage.empty()) ScriptCache::Write(path, Source);
  }
}

void TDoScript::StartRunner() {
  {
    std::lock_guard lock(endMutex_);
    // A second call returns at once, so the thread is started only once.
    if (started_) return;
    started_ = true;
  }
  // The runner keeps itself alive while its thread runs; EndRunner drops this reference last.
  selfHold_ = shared_from_this();
  if (std::shared_ptr<TDoScript> parent = Parent()) {
    std::lock_guard lock(parent->linksMutex_);
    auto& held = parent->unstartedChildren_;
    // Once started, the child no longer needs the parent's reference; selfHold_ keeps it alive
    // instead.
    held.erase(std::remove(held.begin(), held.end(), selfHold_), held.end());
  }
  Start();
}

bool TDoScript::Started() const {
  std::lock_guard lock(endMutex_);
  return started_;
}

bool TDoScript::Ended() const {
  std::lock_guard lock(endMutex_);
  return ended_;
}

bool TDoScript::WaitEnded(int timeoutMs) {
  std::unique_lock lock(endMutex_);
  if (timeoutMs < 0) {
    // A negative timeout waits without limit.
    endSignal_.wait(lock, [&] { return ended_; });
    return true;
  }
  // False when the timeout passes before the end.
  return endSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
}

std::shared_ptr<TDoScript> TDoScript::Parent() const {
  std::lock_guard lock(linksMutex_);
  return parent_.lock();
}

void TDoScript::AddChild(const UString& key, const std::shared_ptr<TDoScript>& child) {
  std::lock_guard lock(linksMutex_);
  for (auto& entry : children_) {
    if (entry.first == key) {
      // Replaced entries that have since died are pruned first.
      std::erase_if(replacedChildren_, [](const auto& weak) { return weak.expired(); });
      // A live runner displaced under the same key is kept in replacedChildren_, so StopRunner and
      // FirstRunningChild still reach it; adding the same child again does not duplicate it.
      if (!entry.second.expired() && entry.second.lock() != child)
        replacedChildren_.push_back(entry.second);
      entry.second = child;
      return;
    }
  }
  // children_ holds weak pointers, so listing a child here does not keep it alive;
  // HoldUnstartedChild or the child's selfHold_ does.
  children_.emplace_back(key, child);
}

std::shared_ptr<TDoScript> TDoScript::FindChild(UStringView key) const {
  std::lock_guard lock(linksMutex_);
  for (const auto& entry : children_)
    if (entry.first == key) return entry.second.lock();
  return nullptr;
}

std::shared_ptr<TDoScript> TDoScript::FirstRunningChild() const {
  std::lock_guard lock(linksMutex_);
  auto running = [](const std::shared_ptr<TDoScript>& child) {
    // Running means started and not yet ended; unstarted and finished children are skipped.
    return child && child->Started() && !child->Ended();
  };
  for (const auto& entry : children_)
    if (auto child = entry.second.lock(); running(child)) return child;
  for (const auto& weak : replacedChildren_)
    if (auto child = weak.lock(); running(child)) return child;
  return nullptr;
}

void TDoScript::HoldUnstartedChild(const std::shared_ptr<TDoScript>& child) {
  std::lock_guard lock(linksMutex_);
  unstartedChildren_.push_back(child);
}

void TDoScript::DetachChild(const TDoScript& child) {
  std::shared_ptr<TDoScript> held;  // released after the lock: it may be the last owner
  std::lock_guard lock(linksMutex_);
  std::erase_if(children_, [&child](const auto& entry) {
    auto live = entry.second.lock();
    // Expired entries are dropped together with the child's own.
    return !live || live.get() == &child;
  });
  std::erase_if(replacedChildren_, [&child](const auto& weak) {
    auto live = weak.lock();
    return !live || live.get() == &child;
  });
  for (auto it = unstartedChildren_.begin(); it != unstartedChildren_.end(); ++it) {
    if (it->get() == &child) {
      // Only the first matching held reference is removed.
      held = std::move(*it);
      unstartedChildren_.erase(it);
      break;
    }
  }
}

void TDoScript::ReleaseObject(int32_t id) {
  // The object is moved out under the lock and destroyed when the function returns, after its
  // handle is removed, so its destructor runs without objectsMutex_ held.
  std::shared_ptr<void> object;
  {
    std::lock_guard lock(objectsMutex_);
    auto it = objects_.find(id);
    // Unknown ids, including already released ones, are ignored.
    if (it == objects_.end()) return;
    object = std::move(it->second);
    objects_.erase(it);
  }
  HandleTable::Instance().Remove(id);
}

void TDoScript::ReportText(UStringView text, MessageKind kind) {
  if (!OnMessage) return;
  const UString message(text);
  Ui().RunSync([&] { OnMessage(*this, message, kind); });
}

void TDoScript::StopRunner() {
  // Stops this runner's script and HTTP work first, then each child, including replaced ones.
  Terminate();
  StopHttp();
  std::vector<std::shared_ptr<TDoScript>> children;
  {
    std::lock_guard lock(linksMutex_);
    // Children are collected under the lock and stopped after it is released, since each child's
    // StopRunner takes its own locks.
    for (auto& [key, weak] : children_)
      if (auto child = weak.lock()) children.push_back(child);
    for (auto& weak : replacedChildren_)
      if (auto child = weak.lock()) children.push_back(child);
  }
  for (auto& child : children) {
    {
      std::lock_guard childLock(child->linksMutex_);
      // Unlinked first, so the stopping child's CallParent finds no parent and does not call back
      // into this runner.
      child->parent_.reset();
    }
    child->StopRunner();
  }
  interpreter_->Terminate();
  std::lock_guard lock(callsMutex_);
  // With the queue closed, CallParent in children returns at once and waiting children stop
  // waiting at their next poll.
  acceptingCalls_ = false;
}

void TDoScript::RunPendingCallbacks() {
  for (;;) {
    std::shared_ptr<PendingCall> call;
    {
      std::lock_guard lock(callsMutex_);
      // Each call is popped under the lock but run without it, so more calls can be queued
      // meanwhile; the loop drains until the queue is empty.
      if (calls_.empty()) return;
      call = calls_.front();
      calls_.pop_front();
      call->taken = true;
    }
    if (call->work) {
      call->work();
    } else if (const script::ScriptFunction* fn = interpreter_->FindProcedure(call->procedure)) {
      // The procedure gets the calling child's identity number as its one argument.
      std::vector<Value> args{Value(call->childId)};
      try {
        interpreter_->Invoke(*fn, args);
      } catch (const script::ScriptError&) {
        // A failing callback does not stop the parent.
      }
    }
    std::lock_guard lock(callsMutex_);
    call->done = true;
    callsSignal_.notify_all();
  }
}

bool TDoScript::RunBesideScript(const std::function<void()>& work, TDoScript* caller) {
  std::unique_lock lock(callsMutex_);
  // The lock is held while the work runs at once, so the script cannot start meanwhile.
  if (caller == this || !scriptActive_) {
    // A call from this runner itself would otherwise wait for its own safe point.
    work();
    return true;
  }
  auto call = std::make_shared<PendingCall>();
  call->work = work;
  calls_.push_back(call);
  // The script's thread runs the work at its next safe point through RunPendingCallbacks.
  interpreter_->RequestSafePoint();
  for (;;) {
    if (caller) {
      // This runner may itself be waiting for a call into the caller's script.
      lock.unlock();
      // Calls queued for the caller are drained while it waits, so two runners that call each
      // other do not block each other.
      caller->RunPendingCallbacks();
      lock.lock();
    }
    if (call->done) return true;
    // Once taken by the script's thread the work refers to this frame until it is done.
    if (!call->taken) {
      // If the script ended before taking the work, it runs here instead.
      if (!scriptActive_) {
        std::erase(calls_, call);
        work();
        return true;
      }
      // A stopped caller gives up, but only while the work is still untaken.
      if (caller && caller->Terminated()) {
        std::erase(calls_, call);
        return false;
      }
    }
    // Short timed waits let the loop recheck the caller's queue and stop flag as well as the done
    // signal.
    callsSignal_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

void TDoScript::CallParent(const UString& procedure) {
  std::shared_ptr<TDoScript> parent = Parent();
  // Empty procedure names, children without a parent, and stopped parents make no call.
  if (procedure.empty() || !parent || parent->Terminated()) return;
  auto call = std::make_shared<PendingCall>();
  call->procedure = procedure;
  call->childId = id_;
  {
    std::lock_guard lock(parent->callsMutex_);
    if (!parent->acceptingCalls_) return;  // its script is not running
    parent->calls_.push_back(call);
  }
  parent->interpreter_->RequestSafePoint();
  std::unique_lock lock(parent->callsMutex_);
  // Waits until the parent ran the call, the parent stops taking calls, or this child is stopped;
  // the 20 ms poll covers the last case, which signals no condition variable.
  while (!call->done && parent->acceptingCalls_ && !Terminated())
    parent->callsSignal_.wait_for(lock, std::chrono::milliseconds(20));
}

// A missing unit fails the compilation (so nothing without it is cached), is reported, and
// stops the runner.
std::optional<UString> TDoScript::IncludeLoader(const UString& unitName) {
  std::optional<UString> text = ReadUnitFile(unitName, interpreter_->IncludePaths());
  if (!text) {
    ReportText(unitName + u"\uff1afile not exists", MessageKind::kError);
    StopRunner();
  }
  return text;
}

void TDoScript::SetStartVariables(script::Interpreter& in) {
  in.SetLanguage(u"js");
  in.SetVariable(u"_AppPath", Value(AppPath()));
  in.SetVariable(u"_ThreadName", Value(ThreadName));
  in.SetVariable(u"_ScriptPath", Value(ScriptPath));
  in.SetVariable(u"_Version", Value(FileVersionText()));
  // Params holds name/value pairs; a trailing name without a value is skipped. Example: {"_id", 5}
  // stores item "id" with text "5" in the request table and declares the integer variable _id = 5.
  for (size_t i = 0; i + 1 < Params.size(); i += 2) {
    try {
      const UString name = script::ToText(Params[i]);
      const Value& v = Params[i + 1];
      UString text = script::ToText(v);
      // Each "-#|#-" in the text becomes "|", both in the request table and in a string variable;
      // integer, boolean and array values keep their original value.
      if (PosText(u"-#|#-", text) > 0) text = ReplaceAllText(text, u"-#|#-", u"|");
      request_->SetItem(!name.empty() && name[0] == u'_' ? name.substr(1) : name, text);
      if (v.IsIntegral()) {
        in.AddVariable(name, u"integer", v);
      } else if (v.kind() == script::Kind::Boolean) {
        in.AddVariable(name, u"boolean", v);
      } else if (v.IsArray()) {
        in.AddVariable(name, u"array", v);
      } else {
        in.AddVariable(name, u"string", Value(text));
      }
    } catch (...) {
      // One bad pair does not keep the others out.
    }
  }
}

void TDoScript::PrepareSource() {
  script::Interpreter& in = *interpreter_;
  in.SetSource(Source);
  switch (in.KindOfSource()) {
    case script::SourceKind::IntermediateForm:
      break;
    case script::SourceKind::LanguageScript:
      // Source given as text, without a path, is not cached.
      if (!ScriptPath.empty()) {
        // Parsed once per process: later loads of this path get the intermediate form, and this
        // run keeps the program just compiled. A failed compile leaves its error pending
        // (reported before running) and an empty cache entry.
        std::u16string form;
        const bool compiled = in.CompileToIntermediate(form);
        ScriptCache::Write(ScriptPath, compiled ? UString(form) : UString());
      }
      break;
    case script::SourceKind::Template: {
      // An explicit Grammar overrides detection and keeps the source as a script, not a template.
      if (!Grammar.empty()) {
        in.SetLanguage(Grammar);
        break;
      }
      const UString grammar = GrammarOfScriptFile(ScriptPath);
      // A .js, .pas, .c, .bas or .vb file without "<?" runs as plain script in that language; with
      // "<?" it is still treated as a template.
      if (!grammar.empty() && Source.find(u"<?") == UString::npos) {
        in.SetLanguage(grammar);  // a script file without its "#language" line
        break;
      }
      // Everything else is a template: PrepareTemplate rewrites it into script, and HTMLFilter is
      // set.
      in.SetSource(PrepareTemplate(Source));
      HTMLFilter = true;
      break;
    }
  }
}

UString TDoScript::ErrorName(const script::Interpreter& in, bool compileError) const {
  UString name = ThreadName;
  // Example: thread name "Down" with error unit "util" gives "Down - util"; without a thread name
  // the result is just "util".
  if (!in.ErrorUnit().empty())
    name = ThreadName.empty() ? in.ErrorUnit() : ThreadName + u" - " + in.ErrorUnit();
  if (name.empty()) {
    if (Parent()) {
      name = u"AnonymousThread";
    } else {
      name = compileError ? u"MainProc" : u"MainThread";
    }
  }
  return name;
}

void TDoScript::ReportError(const script::Interpreter& in, bool compileError) {
  const UString name = ErrorName(in, compileError);
  const UString pos = in.ErrorPos();
  UString text;
  // A compile error carries the name and message, plus the position when there is one; a runtime
  // error with a position is wrapped in "Runtime error(...)".
  if (compileError && pos.empty()) {
    text = name + u":" + in.ErrorMessage();
  } else if (compileError) {
    text = name + u":" + in.ErrorMessage() + u", \u5728\u7b2c " + PositionText(pos) +
           u" \u4e2a\u5b57\u7b26";
  } else if (!pos.empty()) {
    text = name + u":Runtime error(" + in.ErrorMessage() + u"), \u5728\u7b2c " + PositionText(pos) +
           u" \u4e2a\u5b57\u7b26";
  } else {
    // A runtime error without a position reports only the message, with no name.
    text = in.ErrorMessage();
  }
  ReportText(text, MessageKind::kError);
}

void TDoScript::Execute() {
  try {
    RunScript();
  } catch (const std::exception& e) {
    // Nothing a script causes may end the process: whatever escaped is its runtime error.
    ReportText(ErrorName(*interpreter_, false) + u":" + script::StdErrorMessage(e),
               MessageKind::kError);
  } catch (...) {
    ReportText(ErrorName(*interpreter_, false) + u":Unknown error", MessageKind::kError);
  }
  // EndRunner runs whether RunScript returned or threw, so waiters and the parent are released in
  // both cases.
  EndRunner();
}

void TDoScript::RunScript() {
  script::Interpreter& in = *interpreter_;
  // A new regex object and the request table get handles for this run.
  regExp_ = std::make_shared<TRegExp>();
  regExpHandle_ = ScopedHandle(regExp_.get());
  requestHandle_ = ScopedHandle(request_.get());
  if (OnIncludePath) {
    std::vector<UString> dirs;
    OnIncludePath(dirs);
    for (auto& dir : dirs)
      in.IncludePaths().push_back(dir);
  }
  // Units the script includes are read through IncludeLoader, which stops the runner when one is
  // missing.
  in.SetUnitLoader([this](const std::u16string& unit) { return IncludeLoader(unit); });
  // Names this script lacks are looked up in the global unit, where modules such as the novel
  // functions are registered.
  in.SetParent(&script::Interpreter::GlobalUnit());
  // Calls from children run at the interpreter's safe points, on this thread.
  in.SetSafePointHook([this] { RunPendingCallbacks(); });
  // A host function's failure that the script goes on from (savefile) still reaches the user.
  in.SetErrorReportHook([this](const script::Interpreter& script) { ReportError(script, false); });
  in.SetNoticeHook([this](const std::u16string& text) { ReportText(text, MessageKind::kNotice); });
  PrepareInterpreter(in);
  // The parent's start callback runs before the source is checked, so the parent hears of a start
  // even when loading or compiling fails.
  CallParent(CallBackOnStart);
  if (!loadError_.empty()) {
    ReportText(ErrorName(in, true) + u":" + loadError_, MessageKind::kError);
    // A damaged file stops the run here, before compiling.
    return;
  }
  PrepareSource();
  StartTick = TickCount();

  // Calls from children are accepted only from here until EndRunner; a stop during preparation
  // skips the run.
  if (!Terminated()) {
    {
      std::lock_guard lock(callsMutex_);
      acceptingCalls_ = true;
      scriptActive_ = true;
    }
    // An error left pending by PrepareSource's compile, or a failed compile now, counts as a
    // compile error; an already compiled intermediate form skips Compile.
    if (in.HasError() || (!in.IsCompiled() && !in.Compile())) {
      ReportError(in, true);
      in.Terminate();
    } else if (!in.Run() && in.HasError()) {
      ReportError(in, false);
    }
  }
}

void TDoScript::EndRunner() {
  {
    // Children waiting for a call into this script are let go: it no longer runs.
    std::lock_guard lock(callsMutex_);
    acceptingCalls_ = false;
    scriptActive_ = false;
    // Queued calls that were never taken are dropped; their waiters see acceptingCalls_ false and
    // return.
    calls_.clear();
    callsSignal_.notify_all();
  }
  std::shared_ptr<TDoScript> parent = Parent();
  if (parent && !parent->Terminated()) {
    // The parent's over callback runs before this child leaves the parent's list, while the parent
    // can still find it.
    CallParent(CallBackOnOver);
    std::lock_guard lock(parent->linksMutex_);
    auto& siblings = parent->children_;
    // The key searched for is the thread name, or the identity number as text when the runner has
    // none.
    const UString key = ThreadName.empty() ? AsciiToText(std::to_string(id_)) : ThreadName;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      // Only the entry that still points at this runner is removed; a newer child under the same
      // key stays.
      if (it->first == key && it->second.lock().get() == this) {
        siblings.erase(it);
        break;
      }
    }
    std::erase_if(parent->replacedChildren_,
                  [this](const auto& weak) { return weak.lock().get() == this; });
  }
  {
    std::lock_guard lock(objectsMutex_);
    // Every tracked object's handle is removed and the object released, so the pictures and regex
    // objects made by scripts end with the runner.
    for (auto& [id, object] : objects_)
      HandleTable::Instance().Remove(id);
    objects_.clear();
  }
  std::vector<std::shared_ptr<TDoScript>> unstarted;
  {
    std::lock_guard lock(linksMutex_);
    unstarted.swap(unstartedChildren_);
  }
  unstarted.clear();  // children never started end with their runner
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(endActionsMutex_);
    // The actions are copied so they run without the mutex held.
    actions = endActions_;
  }
  for (auto& action : actions) {
    try {
      action();
    } catch (...) {
      // Cleaning up after one module must not keep the others from theirs.
    }
  }
  if (OnTerminate) OnTerminate(*this);
  {
    std::lock_guard lock(endMutex_);
    // ended_ is set only after cleanup and callbacks, so WaitEnded returns once they are finished.
    ended_ = true;
  }
  endSignal_.notify_all();
  DetachThread();
  std::shared_ptr<TDoScript> self = std::move(selfHold_);
  // `self` may be the last owner: the runner is destroyed here, on its own thread.
}

void TDoScript::PrepareInterpreter(script::Interpreter& script) {
  // Start variables come first, then the host functions, then the embedder's OnRegister, which
  // sees both.
  SetStartVariables(script);
  RegisterRunnerHost(*this, script);
  if (OnRegister) OnRegister(*this, script);
}

}  // namespace bv
