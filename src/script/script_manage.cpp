/*
 * Keeps one process-wide registry of running script threads in a shared State that the threads'
 * handlers reach through weak pointers. A handler that fires after the registry is gone finds
 * owner null and forwards nothing. AddThread numbers a thread, lists it and installs handlers for
 * include folders, messages and termination; the termination handler calls OnThreadOver and then
 * unlists the thread. While a progress callback is set and any thread is listed, a one-second UI
 * timer reports each thread's speed and progress. State is touched only under the global lock, and
 * callbacks are copied out and called after the lock is released.
 */
#include "script/script_manage.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui_thread.h"
#include "text/charset.h"
#include "text/global_lock.h"

namespace bv {

namespace {

constexpr int kProgressIntervalMs = 1000;

// One directory a line; UTF-8 when the bytes are valid UTF-8, else the system code page.
std::vector<UString> ReadIncludePathFile() {
  std::vector<UString> dirs;
  // This is a relative path, so it is read from the current working folder; a missing file gives
  // no folders.
  std::ifstream in("include_path.txt", std::ios::binary);
  if (!in) return dirs;
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const UString text = BytesToText(bytes, kNoCodePage);
  size_t start = 0;
  // The <= takes the text after the last line break as well. For example, "a\r\nb\n" gives "a" and
  // "b", and its empty last piece is dropped.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == UString::npos) end = text.size();
    UString line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (!line.empty()) dirs.push_back(line);
    start = end + 1;
  }
  return dirs;
}

bool ParsePositive(UStringView key, int32_t& value) {
  // At most ten digits keeps n from overflowing 64 bits. Zero and values above INT32_MAX, such as
  // "2147483648", are refused.
  if (key.empty() || key.size() > 10) return false;
  int64_t n = 0;
  for (char16_t c : key) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  if (n <= 0 || n > INT32_MAX) return false;
  value = static_cast<int32_t>(n);
  return true;
}

}  // namespace

// What the threads' event handlers reach; it outlives the registry while threads still run.
struct TScriptManage::State {
  TScriptManage* owner = nullptr;  // null once the registry is gone
  std::vector<std::shared_ptr<TSScripter>> threads;
  ProgressCallback progress;
  // 0 means no timer, -1 means UpdateTimer is starting one, and a positive value is the UI timer's
  // number.
  int timer = 0;
};

TScriptManage::TScriptManage() : state_(std::make_shared<State>()) {
  state_->owner = this;
}

TScriptManage::~TScriptManage() {
  // Owner is nulled under the lock so handlers stop forwarding to this object; threads and timer
  // are taken out and stopped after the lock is released.
  std::vector<std::shared_ptr<TSScripter>> threads;
  int timer = 0;
  {
    GlobalLockGuard lock(GlobalLock());
    state_->owner = nullptr;
    threads.swap(state_->threads);
    std::swap(timer, state_->timer);
  }
  if (timer) Ui().StopTimer(timer);
  for (auto& thread : threads) {
    try {
      // Exceptions are swallowed so one thread cannot keep the rest from being stopped or escape
      // the destructor.
      thread->StopRunner();
    } catch (...) {
    }
  }
}

TScriptManage& TScriptManage::Instance() {
  // What the registry's destructor uses must be destroyed after it.
  GlobalLock();
  Ui();
  static TScriptManage registry;
  return registry;
}

std::shared_ptr<TSScripter> TScriptManage::AddThread(std::shared_ptr<TSScripter> thread) {
  if (!thread) return thread;
  {
    GlobalLockGuard lock(GlobalLock());
    auto& threads = state_->threads;
    int32_t largest = 0;
    for (auto& t : threads)
      largest = std::max(largest, t->ID());
    // The new ID exceeds both the count and the largest listed ID, so it differs from every listed
    // thread's ID: with IDs 1 and 5 listed, it is max(3, 6) = 6.
    thread->SetID(std::max(static_cast<int32_t>(threads.size()) + 1, largest + 1));
    threads.push_back(thread);
  }
  std::weak_ptr<State> weak = state_;
  thread->OnIncludePath = [weak](std::vector<UString>& dirs) {
    dirs.clear();
    std::function<void(std::vector<UString>&)> fill;
    if (auto state = weak.lock()) {
      GlobalLockGuard lock(GlobalLock());
      // The handler is copied under the lock and called after it is released, so it runs without
      // holding the global lock.
      if (state->owner) fill = state->owner->OnIncludeList;
    }
    if (fill) {
      fill(dirs);
    } else {
      // Without an OnIncludeList handler, or once the registry is gone, include_path.txt supplies
      // the folders.
      dirs = ReadIncludePathFile();
    }
  };
  thread->OnMessage = [weak](TDoScript& runner, const UString& text, TDoScript::MessageKind kind) {
    std::function<void(TSScripter&, const UString&, TDoScript::MessageKind)> forward;
    if (auto state = weak.lock()) {
      GlobalLockGuard lock(GlobalLock());
      if (state->owner) forward = state->owner->OnThreadMessage;
    }
    if (forward) forward(static_cast<TSScripter&>(runner), text, kind);
  };
  thread->OnTerminate = [weak](TDoScript& runner) {
    Ui().RunSync([&] {
      auto state = weak.lock();
      if (!state) return;
      auto& thread = static_cast<TSScripter&>(runner);
      std::function<void(TSScripter&, bool)> over;
      std::shared_ptr<TSScripter> keep;  // released outside the lock
      {
        GlobalLockGuard lock(GlobalLock());
        if (state->owner) over = state->owner->OnThreadOver;
      }
      if (over) {
        try {
          // Exceptions from OnThreadOver are swallowed so the thread is still unlisted.
          over(thread, thread.Terminated());
        } catch (...) {
        }
      }
      TScriptManage* owner = nullptr;
      {
        GlobalLockGuard lock(GlobalLock());
        auto& threads = state->threads;
        // Searched from the end, so the last entry with this ID is erased; std::next(it).base() is
        // the forward iterator of that same element.
        for (auto it = threads.rbegin(); it != threads.rend(); ++it) {
          if ((*it)->ID() == thread.ID()) {
            keep = *it;
            threads.erase(std::next(it).base());
            break;
          }
        }
        owner = state->owner;
      }
      // With the thread gone, the timer may no longer be wanted.
      if (owner) owner->UpdateTimer();
    });
  };
  UpdateTimer();
  return thread;
}

void TScriptManage::UpdateTimer() {
  // The start or stop decision is made under the lock, and the -1 mark keeps a concurrent call
  // from starting a second timer.
  int stop = 0;
  bool start = false;
  {
    GlobalLockGuard lock(GlobalLock());
    const bool wanted = state_->progress && !state_->threads.empty();
    if (wanted && !state_->timer) {
      start = true;
      state_->timer = -1;  // claimed; the number follows
    } else if (!wanted && state_->timer > 0) {
      std::swap(stop, state_->timer);
    }
  }
  // The timer is started and stopped outside the lock: a tick that waits for the lock must not
  // be waited for by its holder.
  if (stop) Ui().StopTimer(stop);
  if (!start) return;
  std::weak_ptr<State> weak = state_;
  // Each tick copies the list and the callback under the lock and reports outside it. It skips
  // threads with an empty Speed and swallows callback exceptions.
  const int timer = Ui().StartTimer(kProgressIntervalMs, [weak] {
    auto state = weak.lock();
    if (!state) return;
    std::vector<std::shared_ptr<TSScripter>> threads;
    ProgressCallback progress;
    {
      GlobalLockGuard lock(GlobalLock());
      threads = state->threads;
      progress = state->progress;
    }
    if (!progress) return;
    for (auto& thread : threads) {
      const UString speed = thread->Speed();
      if (speed.empty()) continue;
      try {
        progress(*thread, speed, thread->Progress());
      } catch (...) {
      }
    }
  });
  bool stale = false;
  {
    GlobalLockGuard lock(GlobalLock());
    // Only the destructor replaces the -1 mark, so in that case the new timer is stopped here.
    if (state_->timer == -1) {
      state_->timer = timer;
    } else {
      stale = true;  // turned off meanwhile
    }
  }
  if (stale) Ui().StopTimer(timer);
  UpdateTimer();  // the list may have emptied while the timer started
}

void TScriptManage::SetProgressCallback(ProgressCallback callback) {
  {
    GlobalLockGuard lock(GlobalLock());
    state_->progress = std::move(callback);
  }
  UpdateTimer();
}

void TScriptManage::StopThreads(int32_t which) {
  std::vector<std::shared_ptr<TSScripter>> threads;
  {
    GlobalLockGuard lock(GlobalLock());
    // Copied so that StopRunner runs without the lock.
    threads = state_->threads;
  }
  for (auto& thread : threads) {
    // -1 stops every thread. Any other value stops only the first thread whose ID equals it, or
    // whose handle equals it when it is not negative, and then ends the loop.
    const bool match =
        which == -1 || thread->ID() == which || (which >= 0 && thread->ThreadHandle() == which);
    if (!match) continue;
    try {
      thread->StopRunner();
    } catch (...) {
    }
    if (which != -1) break;
  }
}

UString TScriptManage::ThreadNameOfID(int32_t id) const {
  GlobalLockGuard lock(GlobalLock());
  for (auto& thread : state_->threads)
    if (thread->ID() == id) return thread->ThreadName;
  return UString();
}

int32_t TScriptManage::IDOfThreadName(UStringView name) const {
  GlobalLockGuard lock(GlobalLock());
  for (auto& thread : state_->threads)
    if (thread->ThreadName == name) return thread->ID();
  return 0;
}

int32_t TScriptManage::HandleOfThread(UStringView key) const {
  GlobalLockGuard lock(GlobalLock());
  int32_t id = 0;
  // A key such as "12" is always taken as an ID, so it is never compared with thread names.
  const bool byNumber = ParsePositive(key, id);
  for (auto& thread : state_->threads) {
    if (byNumber ? thread->ID() == id : thread->ThreadName == key) return thread->ThreadHandle();
  }
  return 0;
}

size_t TScriptManage::Count() const {
  GlobalLockGuard lock(GlobalLock());
  return state_->threads.size();
}

}  // namespace bv
