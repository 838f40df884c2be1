#include "platform/glib_ui_loop.h"

#include <glib.h>

namespace bv {

struct GlibUiLoop::TimerState {
  GlibUiLoop* loop;
  int id;
  std::function<void()> tick;
  unsigned source = 0;
  bool running = false;
  bool stopped = false;
};

namespace {

struct PostedTask {
  std::function<void()> run;
};

int RunPosted(void* data) {
  auto* task = static_cast<PostedTask*>(data);
  task->run();
  return G_SOURCE_REMOVE;
}

void FreePosted(void* data) {
  delete static_cast<PostedTask*>(data);
}

void PostToDefaultContext(std::function<void()> task) {
  // The default context is the GTK thread's; adding a source is safe from any thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPosted, new PostedTask{std::move(task)}, FreePosted);
}

}  // namespace

GlibUiLoop::GlibUiLoop() : owner_(std::this_thread::get_id()) {}

GlibUiLoop::~GlibUiLoop() {
  std::lock_guard lock(mutex_);
  for (auto& [id, timer] : timers_)
    g_source_remove(timer->source);
}

void GlibUiLoop::Post(std::function<void()> task) {
  PostToDefaultContext(std::move(task));
}

void GlibUiLoop::RunSync(const std::function<void()>& task) {
  if (IsCurrentThread()) {
    task();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  PostToDefaultContext([&] {
    task();
    std::lock_guard lock(doneMutex);
    done = true;
    doneSignal.notify_all();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

bool GlibUiLoop::IsCurrentThread() const {
  return std::this_thread::get_id() == owner_;
}

int GlibUiLoop::OnTimer(void* data) {
  auto* state = static_cast<TimerState*>(data);
  GlibUiLoop* loop = state->loop;
  {
    std::lock_guard lock(loop->mutex_);
    if (state->stopped) return G_SOURCE_REMOVE;
    state->running = true;
  }
  state->tick();
  std::lock_guard lock(loop->mutex_);
  state->running = false;
  loop->tickDone_.notify_all();
  return state->stopped ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

int GlibUiLoop::StartTimer(int intervalMs, std::function<void()> tick) {
  std::lock_guard lock(mutex_);
  auto state = std::make_shared<TimerState>();
  state->loop = this;
  state->id = nextTimer_++;
  state->tick = std::move(tick);
  // The source holds its own reference, so a tick still running after StopTimer has its state.
  auto* held = new std::shared_ptr<TimerState>(state);
  state->source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<unsigned>(intervalMs < 0 ? 0 : intervalMs),
      [](void* data) { return OnTimer(static_cast<std::shared_ptr<TimerState>*>(data)->get()); },
      held, [](void* data) { delete static_cast<std::shared_ptr<TimerState>*>(data); });
  timers_[state->id] = state;
  return state->id;
}

void GlibUiLoop::StopTimer(int timer) {
  std::unique_lock lock(mutex_);
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  std::shared_ptr<TimerState> state = it->second;
  timers_.erase(it);
  state->stopped = true;
  // On the loop's own thread the source ends when the running tick returns (or at once when none
  // runs); elsewhere wait for a running tick, as the interface promises.
  if (!state->running) g_source_remove(state->source);
  if (!IsCurrentThread()) tickDone_.wait(lock, [&] { return !state->running; });
}

}  // namespace bv
