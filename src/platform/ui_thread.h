// The one way worker threads reach the user-interface thread: a synchronous hand-over. The
// desktop program installs a GLib main-loop implementation; the command-line runner and the
// tests use the headless loop below.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace bv {

class UiThread {
 public:
  // Queues the task for the user-interface thread and returns at once (the loop runs it later,
  // also when it is the caller's own thread). Safe from any thread.
  virtual void Post(std::function<void()> task) = 0;
  virtual ~UiThread() = default;
  // Runs the task on the user-interface thread and returns when it has run. On that thread
  // itself the task runs at once.
  virtual void RunSync(const std::function<void()>& task) = 0;
  virtual bool IsCurrentThread() const = 0;
  // Calls `tick` on the user-interface thread every `intervalMs` milliseconds until StopTimer.
  // Returns the timer's number (> 0). Safe from any thread.
  virtual int StartTimer(int intervalMs, std::function<void()> tick) = 0;
  // After it returns the tick is not called again (unless it is running on this very thread).
  virtual void StopTimer(int timer) = 0;
};

// The installed user-interface thread (a headless loop owned by the process until one is set).
UiThread& Ui();
void InstallUi(UiThread* ui);

// A loop of queued tasks run by whichever thread calls Run (the user-interface thread).
class HeadlessUiLoop : public UiThread {
 public:
  HeadlessUiLoop() = default;
  void Post(std::function<void()> task) override;
  void RunSync(const std::function<void()>& task) override;
  bool IsCurrentThread() const override;
  int StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(int timer) override;
  // Runs tasks and due timers until `done` is true; `done` is checked after every task and at least
  // every `pollMs` milliseconds.
  void RunUntil(const std::function<bool()>& done, int pollMs = 10);
  // Wakes RunUntil so it checks `done` at once.
  void Wake();

 private:
  struct Task {
    const std::function<void()>* run;
    bool finished = false;
  };
  struct Timer {
    int intervalMs;
    std::chrono::steady_clock::time_point due;
    std::shared_ptr<std::function<void()>> tick;
  };
  void DrainLocked(std::unique_lock<std::mutex>& lock);
  // Runs the timers that are due; returns how long the loop may sleep before the next one.
  std::chrono::milliseconds RunTimersLocked(std::unique_lock<std::mutex>& lock,
                                            std::chrono::milliseconds longest);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> posted_;
  std::deque<Task*> queue_;
  std::map<int, Timer> timers_;
  int nextTimer_ = 1;
  std::condition_variable tickDone_;
  int tickRunning_ = 0;  // the timer whose tick runs now, 0 for none
  std::thread::id owner_;
  bool running_ = false;
};

}  // namespace bv
