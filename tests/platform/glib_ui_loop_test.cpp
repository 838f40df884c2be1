#include "platform/glib_ui_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace bv {
namespace {

// Runs the default main context on this thread until `done` (polling: a worker may set it
// without waking the loop).
template <class F>
void RunUntil(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(200);
  }
}

TEST(GlibUiLoop, WorkersHandTasksToTheLoopThread) {
  GlibUiLoop ui;
  EXPECT_TRUE(ui.IsCurrentThread());
  std::atomic<int> ran{0};
  std::atomic<bool> onLoopThread{true};
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    EXPECT_FALSE(ui.IsCurrentThread());
    for (int i = 0; i < 50; ++i)
      ui.RunSync([&] {
        if (!ui.IsCurrentThread()) onLoopThread = false;
        ++ran;
      });
    ui.Post([&] { workerDone = true; });
  });
  RunUntil([&] { return workerDone.load(); });
  worker.join();
  EXPECT_EQ(ran, 50);  // RunSync returned only after each task had run
  EXPECT_TRUE(onLoopThread);
  // On the loop thread itself RunSync runs at once.
  bool inline_ = false;
  ui.RunSync([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
}

TEST(GlibUiLoop, StoppedTimerNeverTicksAgain) {
  GlibUiLoop ui;
  std::atomic<int> ticks{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> tickAfterStop{false};
  const int timer = ui.StartTimer(1, [&] {
    if (stopped) tickAfterStop = true;
    ++ticks;
    g_usleep(2000);  // long enough for StopTimer to meet a running tick
  });
  EXPECT_GT(timer, 0);
  std::thread stopper([&] {
    while (ticks < 5)
      std::this_thread::yield();
    ui.StopTimer(timer);
    stopped = true;
  });
  RunUntil([&] { return stopped.load(); });
  stopper.join();
  const int atStop = ticks;
  const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  RunUntil([&] { return std::chrono::steady_clock::now() > later; });
  EXPECT_EQ(ticks, atStop);
  EXPECT_FALSE(tickAfterStop);

  // A tick may stop its own timer.
  int own = 0;
  int self = 0;
  self = ui.StartTimer(1, [&] {
    ++own;
    ui.StopTimer(self);
  });
  RunUntil([&] { return own > 0; });
  const auto after = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
  RunUntil([&] { return std::chrono::steady_clock::now() > after; });
  EXPECT_EQ(own, 1);
}

}  // namespace
}  // namespace bv
