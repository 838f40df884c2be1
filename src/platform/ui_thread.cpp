/*
 * Keeps the process-wide UiThread pointer and implements HeadlessUiLoop, which runs on whichever
 * thread calls RunUntil. Other threads queue three kinds of work under one mutex: posted tasks,
 * synchronous tasks that point at a record on the waiting caller's stack, and repeating timers.
 * The loop runs posted tasks first, then synchronous ones, then due timers, and unlocks around
 * each call so that a task can queue more.
 */
#include "platform/ui_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace bv {

namespace {

std::atomic<UiThread*> g_ui{nullptr};

}  // namespace

// The first call with nothing installed puts the local fallback in place with compare_exchange, so
// a loop that InstallUi stores in the meantime is kept and returned instead.
UiThread& Ui() {
  UiThread* ui = g_ui.load();
  if (ui) return *ui;
  static HeadlessUiLoop fallback;
  UiThread* expected = nullptr;
  g_ui.compare_exchange_strong(expected, &fallback);
  return *g_ui.load();
}

void InstallUi(UiThread* ui) {
  g_ui.store(ui);
}

void HeadlessUiLoop::RunSync(const std::function<void()>& task) {
  std::unique_lock lock(mutex_);
  // Nobody runs the loop (or we are its thread): run here rather than wait for ever.
  if (!running_ || owner_ == std::this_thread::get_id()) {
    lock.unlock();
    task();
    return;
  }
  // The record lives on this stack, and the pointer stays valid because this call does not return
  // until the loop has set finished.
  Task entry{&task};
  queue_.push_back(&entry);
  wake_.notify_all();
  finished_.wait(lock, [&] { return entry.finished; });
}

bool HeadlessUiLoop::IsCurrentThread() const {
  std::lock_guard lock(mutex_);
  return running_ && owner_ == std::this_thread::get_id();
}

void HeadlessUiLoop::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
  wake_.notify_all();
}

// Both loops re-check their queue under the lock, so tasks added while one runs unlocked are taken
// in the same pass.
void HeadlessUiLoop::DrainLocked(std::unique_lock<std::mutex>& lock) {
  while (!posted_.empty()) {
    std::function<void()> task = std::move(posted_.front());
    posted_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  while (!queue_.empty()) {
    Task* task = queue_.front();
    queue_.pop_front();
    lock.unlock();
    (*task->run)();
    lock.lock();
    task->finished = true;
    finished_.notify_all();
  }
}

int HeadlessUiLoop::StartTimer(int intervalMs, std::function<void()> tick) {
  std::lock_guard lock(mutex_);
  // Numbers start at 1, which leaves 0 free to mean no tick in tickRunning_.
  const int id = nextTimer_++;
  const auto interval = std::chrono::milliseconds(intervalMs);
  timers_[id] = Timer{intervalMs, std::chrono::steady_clock::now() + interval,
                      std::make_shared<std::function<void()>>(std::move(tick))};
  wake_.notify_all();
  return id;
}

void HeadlessUiLoop::StopTimer(int timer) {
  std::unique_lock lock(mutex_);
  timers_.erase(timer);
  // A tick running on the loop's thread must finish before its owner may go away; a tick that
  // stops its own timer would wait for itself.
  if (owner_ != std::this_thread::get_id())
    tickDone_.wait(lock, [&] { return tickRunning_ != timer; });
}

std::chrono::milliseconds HeadlessUiLoop::RunTimersLocked(std::unique_lock<std::mutex>& lock,
                                                          std::chrono::milliseconds longest) {
  using Clock = std::chrono::steady_clock;
  auto now = Clock::now();
  // Due ids are gathered first because ticks run unlocked and may start or stop timers, which
  // changes the map.
  std::vector<int> due;
  for (auto& [id, timer] : timers_)
    if (timer.due <= now) due.push_back(id);
  for (int id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // stopped by an earlier tick
    it->second.due = now + std::chrono::milliseconds(it->second.intervalMs);
    // Copying the shared pointer keeps the tick alive if StopTimer erases the entry while it runs.
    std::shared_ptr<std::function<void()>> tick = it->second.tick;
    tickRunning_ = id;
    lock.unlock();
    (*tick)();
    lock.lock();
    tickRunning_ = 0;
    tickDone_.notify_all();
    now = Clock::now();
  }
  // With longest at 10 ms and a timer due in 3 ms, the wait is 3 ms; an overdue timer gives 0.
  auto wait = longest;
  for (auto& [id, timer] : timers_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now);
    wait = std::min(wait, std::max(left, std::chrono::milliseconds(0)));
  }
  return wait;
}

void HeadlessUiLoop::RunUntil(const std::function<bool()>& done, int pollMs) {
  std::unique_lock lock(mutex_);
  // A RunUntil called from a task on the loop's own thread is nested, and only the outermost one
  // clears running_ on leaving.
  const bool outer = !running_;
  running_ = true;
  owner_ = std::this_thread::get_id();
  for (;;) {
    DrainLocked(lock);
    const auto wait = RunTimersLocked(lock, std::chrono::milliseconds(pollMs));
    lock.unlock();
    const bool stop = done();
    lock.lock();
    if (stop) break;
    if (queue_.empty() && posted_.empty()) wake_.wait_for(lock, wait);
  }
  if (outer) {
    // Tasks still queued would wait for ever once nobody runs the loop: finish them first.
    DrainLocked(lock);
    running_ = false;
  }
}

void HeadlessUiLoop::Wake() {
  std::lock_guard lock(mutex_);
  wake_.notify_all();
}

}  // namespace bv
