// Runs a script in a runner to its end on a headless user-interface loop, collecting its output.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui_thread.h"
#include "script/runner.h"

namespace bv::testing {

struct ScriptRun {
  std::vector<UString> output;
  std::vector<UString> errors;
  UString html;
  bool ended = false;
};

inline ScriptRun RunRunner(const std::shared_ptr<TDoScript>& runner, int timeoutMs = 60000) {
  ScriptRun run;
  HeadlessUiLoop loop;
  InstallUi(&loop);
  runner->OnMessage = [&](TDoScript&, const UString& text, TDoScript::MessageKind kind) {
    (kind == TDoScript::MessageKind::kError ? run.errors : run.output).push_back(text);
  };
  const int64_t deadline = TickCount() + timeoutMs;
  // Started from inside the loop, so that everything the runner hands over runs on this thread.
  loop.RunUntil([&] {
    if (!runner->Started()) runner->StartRunner();
    return runner->Ended() || TickCount() > deadline;
  });
  InstallUi(nullptr);
  run.html = runner->HTMLOutput;
  run.ended = runner->Ended();
  return run;
}

// A js script (the "#language js" line is added).
inline ScriptRun RunJs(UStringView code, std::vector<script::Value> params = {}) {
  auto runner = TDoScript::Create(u"#language js\r\n" + UString(code));
  runner->Params = std::move(params);
  return RunRunner(runner);
}

}  // namespace bv::testing
