/*
 * Holds scripts for the system layer's browser until its page has a URI and has stopped loading.
 * Readiness is polled every 50 ms through a GLib timeout, and the wait ends after 5000 ms whether
 * or not the page is ready. Run appends to the queue, only one timeout is active at a time, and
 * Drain runs every queued script in arrival order.
 */
#include "shell/system_layer_queue.h"

#include <webkit2/webkit2.h>

namespace bv::shell {

namespace {

constexpr int kPollMs = 50;
constexpr int kMaxWaitMs = 5000;

}  // namespace

SystemLayerQueue::~SystemLayerQueue() {
  // Removing the timeout keeps its callback from reaching a destroyed queue.
  if (poll_) g_source_remove(poll_);
}

bool SystemLayerQueue::Loaded() const {
  WebKitWebView* view = layer_.View();
  const char* uri = webkit_web_view_get_uri(view);
  return uri && *uri && !webkit_web_view_is_loading(view);
}

void SystemLayerQueue::Run(const UString& javaScript, TBvWB::PageAnswerFn done) {
  waiting_.emplace_back(javaScript, std::move(done));
  // A pending poll will drain this entry along with the earlier ones.
  if (poll_) return;
  if (Loaded()) return Drain();
  waitedMs_ = 0;
  poll_ = g_timeout_add(
      kPollMs,
      +[](void* data) -> gboolean {
        auto* self = static_cast<SystemLayerQueue*>(data);
        self->waitedMs_ += kPollMs;
        if (!self->Loaded() && self->waitedMs_ < kMaxWaitMs) return G_SOURCE_CONTINUE;
        self->poll_ = 0;
        self->Drain();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SystemLayerQueue::Drain() {
  while (!waiting_.empty()) {
    auto [script, done] = std::move(waiting_.front());
    waiting_.pop_front();
    layer_.RunJavaScript(
        script, done ? done : [](const PageValue&) {});
  }
}

}  // namespace bv::shell
