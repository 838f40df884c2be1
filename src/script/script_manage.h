// TScriptManage: the registry of top-level script threads. It numbers them, connects their
// messages, include directories and ends to the shell, reports transfer progress once a second
// on the user-interface thread, finds threads by number, name or handle, and stops them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/ustring.h"
#include "script/sscripter.h"

namespace bv {

class TScriptManage {
 public:
  TScriptManage();
  // Stops every registered thread.
  ~TScriptManage();
  TScriptManage(const TScriptManage&) = delete;
  TScriptManage& operator=(const TScriptManage&) = delete;

  // The registry the shell and the app threads share.
  static TScriptManage& Instance();

  // Registers a created, not yet started thread and gives it its number.
  std::shared_ptr<TSScripter> AddThread(std::shared_ptr<TSScripter> thread);
  // -1 stops every thread; otherwise the first whose number, or (when which >= 0) whose handle,
  // equals `which`.
  void StopThreads(int32_t which);

  // Called every 1000 ms on the user-interface thread for each registered thread with a
  // transfer speed; an empty callback removes the timer.
  using ProgressCallback = std::function<void(TSScripter&, const UString& speed, double progress)>;
  void SetProgressCallback(ProgressCallback callback);

  UString ThreadNameOfID(int32_t id) const;
  // The number of the first thread of that name (exact), or 0.
  int32_t IDOfThreadName(UStringView name) const;
  // A key above 0 is a number; any other key is a thread name. 0 when nothing matches.
  int32_t HandleOfThread(UStringView key) const;
  size_t Count() const;

  // A registered thread ended (on the user-interface thread); the flag says it was stopped.
  std::function<void(TSScripter&, bool terminated)> OnThreadOver;
  // A registered thread's output or error text (on the user-interface thread).
  std::function<void(TSScripter&, const UString&, TDoScript::MessageKind)> OnThreadMessage;
  // Fills the include directories of a thread about to run; without it the lines of
  // "include_path.txt" in the current folder are used.
  std::function<void(std::vector<UString>&)> OnIncludeList;

 private:
  struct State;
  void UpdateTimer();

  std::shared_ptr<State> state_;
};

}  // namespace bv
