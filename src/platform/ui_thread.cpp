#include "platform/ui_thread.h"

#include <atomic>
#include <chrono>

namespace bv {

namespace {

std::atomic<UiThread*> g_ui{nullptr};

}  // namespace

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

void HeadlessUiLoop::RunUntil(const std::function<bool()>& done, int pollMs) {
  std::unique_lock lock(mutex_);
  const bool outer = !running_;
  running_ = true;
  owner_ = std::this_thread::get_id();
  for (;;) {
    DrainLocked(lock);
    lock.unlock();
    const bool stop = done();
    lock.lock();
    if (stop) break;
    if (queue_.empty() && posted_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(pollMs));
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
