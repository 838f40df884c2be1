// The user-interface thread of the desktop program: tasks and timers run by the GLib main loop of
// the thread that created the object (the GTK thread).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui_thread.h"

namespace bv {

class GlibUiLoop : public UiThread {
 public:
  GlibUiLoop();
  ~GlibUiLoop() override;
  GlibUiLoop(const GlibUiLoop&) = delete;
  GlibUiLoop& operator=(const GlibUiLoop&) = delete;

  void Post(std::function<void()> task) override;
  void RunSync(const std::function<void()>& task) override;
  bool IsCurrentThread() const override;
  int StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(int timer) override;

 private:
  struct TimerState;
  static int OnTimer(void* data);

  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable tickDone_;
  std::map<int, std::shared_ptr<TimerState>> timers_;
  int nextTimer_ = 1;
};

}  // namespace bv
