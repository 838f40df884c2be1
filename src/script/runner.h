// TDoScript: a script runner. A thread of its own that owns one interpreter, one HTTP client
// and the objects its script creates; it prepares its source (plain script, template or
// intermediate form), runs it, reports output and errors, and calls back into the script of the
// runner that started it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ustring.h"
#include "engine/interpreter.h"
#include "http/http_thread.h"
#include "text/handle_table.h"
#include "text/hash_tables.h"
#include "text/regexp.h"

namespace bv {

class TDoScript : public THttpThread, public std::enable_shared_from_this<TDoScript> {
 public:
  // kNotice: a word from the host that is neither the script's output nor an error (a folder
  // deleted for good where there is no trash).
  enum class MessageKind { kOutput, kError, kNotice };

  // Runners live in shared pointers; a started runner keeps itself alive until it has ended.
  static std::shared_ptr<TDoScript> Create(UStringView pathOrText,
                                           const std::shared_ptr<TDoScript>& parent = nullptr,
                                           UStringView callBackOnOver = u"",
                                           UStringView callBackOnStart = u"",
                                           UStringView threadName = u"");
  ~TDoScript() override;

  // Resolves the path (include directories for a relative one) and reads the script, through
  // the script cache.
  void LoadScript(UString path);
  // Starts the thread (once).
  void StartRunner();
  bool Started() const;
  // Asks this runner and all its children (depth first) to stop. Safe from any thread.
  void StopRunner();
  // Sends a text to OnMessage on the user-interface thread and waits until it has been taken.
  void ReportText(UStringView text, MessageKind kind = MessageKind::kOutput);
  // Waits until the runner has ended (its end callbacks have run); false on time-out.
  bool WaitEnded(int timeoutMs = -1);
  bool Ended() const;

  // Objects a script creates through the host: owned here until released or the runner ends.
  // The number is the object's identity number (found with HandleTable::Find<T>).
  template <class T>
  int32_t TrackObject(std::shared_ptr<T> object) {
    const int32_t id = HandleTable::Instance().Add(object.get());
    std::lock_guard lock(objectsMutex_);
    objects_[id] = std::move(object);
    return id;
  }
  void ReleaseObject(int32_t id);

  int32_t Id() const { return id_; }
  script::Interpreter& Interpreter() { return *interpreter_; }
  std::shared_ptr<TDoScript> Parent() const;
  // Registers a child under `key` (replacing an entry of the same key; the child it replaces is
  // no longer found by name but is still waited for and stopped with this runner).
  void AddChild(const UString& key, const std::shared_ptr<TDoScript>& child);
  std::shared_ptr<TDoScript> FindChild(UStringView key) const;
  // The first child, named or replaced, that has been started and not yet ended.
  std::shared_ptr<TDoScript> FirstRunningChild() const;
  // Keeps a child that was made without starting it alive until it is started or this runner
  // ends (nothing else owns a runner before it runs).
  void HoldUnstartedChild(const std::shared_ptr<TDoScript>& child);
  // Forgets a child: its entry (whatever its key) and the hold on it when it never started. The
  // child itself is not touched; a running one still ends and frees itself.
  void DetachChild(const TDoScript& child);

  // Runs `work` where it cannot race with this runner's script: at once when the script is not
  // running (or `caller` is this runner), else on this runner's thread at its next safe point,
  // waiting meanwhile and running calls handed to `caller`. False when it could not run (this
  // runner's script ended first, or `caller` was stopped while waiting).
  bool RunBesideScript(const std::function<void()>& work, TDoScript* caller);

  // Gives `script` what this runner's own interpreter gets before compiling: the start
  // variables, the host's classes, functions and predefined objects, and OnRegister's additions.
  // The container compiler uses it so that a rule compiles exactly as it would run.
  void PrepareInterpreter(script::Interpreter& script);

  // Work a host module needs done when the run ends (closing what the script opened), run on
  // the runner's thread before OnTerminate. The actions live as long as the runner.
  void AddEndAction(std::function<void()> action);

  // Runs procedure calls that children handed to this runner's thread (between statements of
  // the script, and while the host waits in sleep or waitthread).
  void RunPendingCallbacks();

  // --- the runner's data, as scripts and owners see it
  UString Source;
  UString ThreadName;
  UString CallBackOnStart;
  UString CallBackOnOver;
  UString ScriptPath;
  // The grammar of a Source without a "#language" line, which would otherwise be a template.
  UString Grammar;
  std::vector<script::Value> Params;  // alternating names and values
  UString HTMLOutput;
  bool HTMLFilter = false;
  int64_t StartTick = 0;  // milliseconds, taken just before compiling

  std::function<void(TDoScript&, const UString&, MessageKind)> OnMessage;
  // Called at the end of host registration, for the runner's own interpreter and for the
  // compilers that must see the same names; owners add their modules here.
  std::function<void(TDoScript&, script::Interpreter&)> OnRegister;
  std::function<void(std::vector<UString>&)> OnIncludePath;
  std::function<void(UString& path, UString& text)> OnLoadScript;
  std::function<std::shared_ptr<TDoScript>(UStringView pathOrText, UStringView threadName,
                                           const std::shared_ptr<TDoScript>& parent,
                                           UStringView callBackOnOver, UStringView callBackOnStart)>
      OnCreateThread;
  std::function<void(TDoScript&)> OnTerminate;

  TStringHash& Request() { return *request_; }
  TRegExp& RegExpObject() { return *regExp_; }
  // Identity numbers of the predefined objects "_Request", "_RegExp" and "_Get".
  int32_t RequestId() const { return requestHandle_.id(); }
  int32_t RegExpId() const { return regExpHandle_.id(); }
  int32_t HttpId() const { return httpHandle_.id(); }

 protected:
  TDoScript(UStringView callBackOnOver, UStringView callBackOnStart, UStringView threadName,
            const std::shared_ptr<TDoScript>& parent);
  // Loads the file when `pathOrText` names one, else takes it as the script's text.
  void TakePathOrText(UStringView pathOrText);
  // A script that cannot be run: reported as its compile error instead of running.
  void SetLoadError(UString message) { loadError_ = std::move(message); }
  void Execute() override;

 private:
  struct PendingCall;

  void PrepareSource();
  void SetStartVariables(script::Interpreter& script);
  std::optional<UString> IncludeLoader(const UString& unitName);
  // Hands a call of `procedure` (with this child's number) to the parent's thread and waits for
  // it to run, or for the parent's script to end, or for this runner to be stopped.
  void CallParent(const UString& procedure);
  void EndRunner();
  void RunScript();
  // The name an error report starts with (thread name, unit, or the default names).
  UString ErrorName(const script::Interpreter& script, bool compileError) const;
  void ReportError(const script::Interpreter& script, bool compileError);

  int32_t id_ = 0;
  std::unique_ptr<script::Interpreter> interpreter_;
  std::shared_ptr<TInfo> request_;
  std::shared_ptr<TRegExp> regExp_;
  ScopedHandle requestHandle_;
  ScopedHandle regExpHandle_;
  ScopedHandle httpHandle_;

  mutable std::mutex linksMutex_;  // the parent link and the children
  std::weak_ptr<TDoScript> parent_;
  std::vector<std::pair<UString, std::weak_ptr<TDoScript>>> children_;
  std::vector<std::weak_ptr<TDoScript>> replacedChildren_;  // entries taken by a later child
  std::vector<std::shared_ptr<TDoScript>> unstartedChildren_;
  UString loadError_;  // a script file that cannot be run (a damaged container)

  std::mutex objectsMutex_;
  std::unordered_map<int32_t, std::shared_ptr<void>> objects_;

  std::mutex callsMutex_;  // calls handed to this runner's thread by its children
  std::condition_variable callsSignal_;
  std::deque<std::shared_ptr<PendingCall>> calls_;
  bool acceptingCalls_ = false;
  bool scriptActive_ = false;  // from compiling until the runner ends (even when stopped)

  std::mutex endActionsMutex_;
  std::vector<std::function<void()>> endActions_;

  mutable std::mutex endMutex_;
  std::condition_variable endSignal_;
  bool ended_ = false;
  bool started_ = false;
  std::shared_ptr<TDoScript> selfHold_;  // a started runner lives until it has ended
};

// Milliseconds of a monotonic clock.
int64_t TickCount();

}  // namespace bv
