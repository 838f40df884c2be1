// Runs a runner to its end on a headless user-interface loop driven by the test's thread and
// collects what it reported.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui_thread.h"
#include "script/runner.h"

namespace bv::testing {

struct RunOutcome {
  std::vector<UString> output;
  std::vector<UString> errors;
  // Every text in the order reported, output and errors together.
  std::vector<UString> all;
  UString html;
  // False when the time ran out first.
  bool ended = false;
};

// `whileRunning` is called once from the loop after the start; gives up after `timeoutMs`.
inline RunOutcome RunToEnd(const std::shared_ptr<TDoScript>& runner,
                           const std::function<void(TDoScript&)>& whileRunning = nullptr,
                           int timeoutMs = 60000) {
  RunOutcome outcome;
  HeadlessUiLoop loop;
  InstallUi(&loop);
  std::mutex mutex;
  runner->OnMessage = [&](TDoScript&, const UString& text, TDoScript::MessageKind kind) {
    std::lock_guard lock(mutex);
    (kind == TDoScript::MessageKind::kError ? outcome.errors : outcome.output).push_back(text);
    outcome.all.push_back(text);
  };
  bool poked = false;
  const int64_t deadline = TickCount() + timeoutMs;
  // Started from inside the loop, so that everything the runner hands over runs on this thread.
  loop.RunUntil([&] {
    if (!runner->Started()) runner->StartRunner();
    if (whileRunning && !poked) {
      poked = true;
      whileRunning(*runner);
    }
    return runner->Ended() || TickCount() > deadline;
  });
  InstallUi(nullptr);
  outcome.html = runner->HTMLOutput;
  outcome.ended = runner->Ended();
  return outcome;
}

// The errors as one text, for failure messages.
inline std::string ErrorsOf(const RunOutcome& o) {
  std::string text;
  for (const UString& e : o.errors)
    text += TextToUtf8(e) + "\n";
  return text;
}

inline RunOutcome RunScript(UStringView source, std::vector<script::Value> params = {}) {
  auto runner = TDoScript::Create(source);
  runner->Params = std::move(params);
  return RunToEnd(runner);
}

// A js script (the "#language js" line is added).
inline RunOutcome RunJs(UStringView code, std::vector<script::Value> params = {}) {
  return RunScript(u"#language js\r\n" + UString(code), std::move(params));
}

}  // namespace bv::testing
