// Runs a runner to its end on a headless user-interface loop driven by the test's thread and
// collects what it reported.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui_thread.h"
#include "script/runner.h"

namespace bv::testing {

struct RunOutcome {
  std::vector<UString> output;
  std::vector<UString> errors;
  // Every text in the order reported, output and errors together.
  std::vector<UString> all;
};

// `whileRunning` is called once from the loop after the start; gives up after `timeoutMs`.
inline RunOutcome RunToEnd(const std::shared_ptr<TDoScript>& runner,
                           const std::function<void(TDoScript&)>& whileRunning = nullptr,
                           int timeoutMs = 60000) {
  RunOutcome outcome;
  HeadlessUiLoop loop;
  InstallUi(&loop);
  std::mutex mutex;
  auto collect = [&](TDoScript&, const UString& text, TDoScript::MessageKind kind) {
    std::lock_guard lock(mutex);
    (kind == TDoScript::MessageKind::kError ? outcome.errors : outcome.output).push_back(text);
    outcome.all.push_back(text);
  };
  runner->OnMessage = collect;
  runner->StartRunner();
  bool poked = false;
  const int64_t deadline = TickCount() + timeoutMs;
  loop.RunUntil([&] {
    if (whileRunning && !poked) {
      poked = true;
      whileRunning(*runner);
    }
    return runner->Ended() || TickCount() > deadline;
  });
  InstallUi(nullptr);
  return outcome;
}

// The errors as one text, for failure messages.
inline std::string ErrorsOf(const RunOutcome& o) {
  std::string text;
  for (const UString& e : o.errors)
    text += TextToUtf8(e) + "\n";
  return text;
}

inline RunOutcome RunScript(UStringView source) {
  return RunToEnd(TDoScript::Create(source));
}

}  // namespace bv::testing
