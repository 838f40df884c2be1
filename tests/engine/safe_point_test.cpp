/*
 * RequestSafePoint, called from the test thread, makes the running script call its hook on its own
 * thread at the next loop iteration. The hook calls Terminate on its second run, which ends the
 * endless loop without an error, so Run still returns true.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/interpreter.h"

namespace bv::script {
namespace {

TEST(SafePoint, HookRunsOnTheScriptsOwnThreadAtTheNextIteration) {
  Interpreter script;
  script.SetSource(u"var i = 0; while (true) { i = i + 1; }");
  std::atomic<std::thread::id> hookThread{};
  std::atomic<int> hookRuns{0};
  script.SetSafePointHook([&] {
    hookThread = std::this_thread::get_id();
    if (++hookRuns == 2) script.Terminate();
  });
  std::thread::id scriptThread;
  std::thread runner([&] {
    scriptThread = std::this_thread::get_id();
    EXPECT_TRUE(script.Run());
  });
  while (!script.IsRunning())
    std::this_thread::yield();
  script.RequestSafePoint();
  while (hookRuns < 1)
    std::this_thread::yield();
  script.RequestSafePoint();
  runner.join();
  EXPECT_EQ(hookRuns, 2);
  EXPECT_EQ(hookThread.load(), scriptThread);
}

}  // namespace
}  // namespace bv::script
