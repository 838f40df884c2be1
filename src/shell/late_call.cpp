/*
 * Lets a call from one page into another answer the asking page later. WhenLoaded defers work
 * until a web view stops loading or a timeout passes, whichever comes first; AnswerWithCallText
 * runs the call text in the target and hands its value to a late answer from the bridge when the
 * target runs in another web process. Each LoadWait lives on the heap and is freed by whichever of
 * its two GLib sources fires first.
 */
#include "shell/late_call.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "browser/bv_web.h"
#include "browser/external_bridge.h"
#include "shell/command_context.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"

namespace bv::shell {

namespace {

// The browser is found again by identity when the wait ends, so one closed in the meantime is
// skipped.
struct LoadWait {
  TBVMainFrm* frame;
  UString identity;  // the browser may go meanwhile
  std::function<void(TBvWB&)> then;
  WebKitWebView* view = nullptr;
  gulong handler = 0;
  guint timer = 0;

  // Disconnects the other source first, so the wait runs exactly once and nothing reaches it after
  // it is deleted.
  void Run() {
    if (handler) g_signal_handler_disconnect(view, handler);
    if (timer) g_source_remove(timer);
    handler = 0;
    timer = 0;
    if (TBvWB* browser = frame->FindBrowser(identity)) then(*browser);
  }
};

}  // namespace

void WhenLoaded(TBVMainFrm& frame, TBvWB& browser, int timeoutMs,
                std::function<void(TBvWB&)> then) {
  if (!webkit_web_view_is_loading(browser.View())) return then(browser);
  auto* wait =
      new LoadWait{&frame, Utf8ToText(std::to_string(TBrowserRegistry::IdentityOf(browser))),
                   std::move(then), browser.View()};
  // Whichever comes first runs the wait and frees it.
  wait->handler = g_signal_connect_swapped(browser.View(), "notify::is-loading",
                                           G_CALLBACK(+[](LoadWait* w, GParamSpec*) {
                                             // The signal fires on every change of is-loading;
                                             // only the end of a load completes the wait.
                                             if (webkit_web_view_is_loading(w->view)) return;
                                             std::unique_ptr<LoadWait> done(w);
                                             done->Run();
                                           }),
                                           wait);
  wait->timer = g_timeout_add(
      static_cast<guint>(timeoutMs),
      +[](void* data) -> gboolean {
        std::unique_ptr<LoadWait> done(static_cast<LoadWait*>(data));
        // Returning G_SOURCE_REMOVE removes this source; zeroing keeps Run from removing it a
        // second time.
        done->timer = 0;  // removed by returning
        done->Run();
        return G_SOURCE_REMOVE;
      },
      wait);
}

void AnswerWithCallText(CommandContext& c, TBvWB& target, bool direct, const UString& text,
                        bool waitForLoad) {
  // A target in the asker's own process cannot run until the asker's call returns, so no late
  // answer is taken and the asker gets undefined.
  LateAnswer answer = target.SharesProcessWith(c.sender) ? nullptr : TakeBridgeAnswer();
  if (answer) {
    // A page that never answers must not keep the asking page waiting for ever.
    g_timeout_add(
        kPageWaitMs,
        +[](void* data) -> gboolean {
          // After kPageWaitMs the asking page gets an empty PageValue; the heap copy of the answer
          // is freed here.
          std::unique_ptr<LateAnswer> late(static_cast<LateAnswer*>(data));
          (*late)(PageValue());
          return G_SOURCE_REMOVE;
        },
        new LateAnswer(answer));
  }
  // `answer` is captured by copy, so the JS callback can still answer after this function has
  // returned.
  auto run = [direct, text, answer](TBvWB& browser) {
    RunJsCall(browser, direct, text, [answer](const PageValue& value) {
      if (answer) answer(value);
    });
  };
  // The load wait uses the same kPageWaitMs bound as the answer.
  if (waitForLoad)
    WhenLoaded(c.frame, target, kPageWaitMs, run);
  else
    run(target);
}

}  // namespace bv::shell
