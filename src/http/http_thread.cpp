/*
 * Formats transfer speeds and runs the life of THttpThread: starting, joining or detaching its
 * worker thread, replacing its HTTP client, and turning client events into progress and speed
 * values. The constructor makes the first client through NewHttp, and ConnectEvents routes that
 * client's callbacks back into this object. HandleWorkBegin records the start time and expected
 * size, which HandleWork then uses for the speed text and the percentage. httpMutex_ guards
 * swapping the client against StopHttp from other threads, speedMutex_ guards speed_, and the
 * counters are atomics so other threads can read them.
 */
#include "http/http_thread.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace bv {

namespace {

UString Format2(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return AsciiToText(text);
}

}  // namespace

// Steps down from GB to MB to KB while the two-decimal text starts with "0.", e.g. 3000000 bytes
// in 2 s gives "0.00GB/S", then "1.43MB/S". Bytes are used only below 100 per second
// ("50.00Byte/S"); from 100 to 1023 the KB text such as "0.50KB/S" stays.
UString SpeedText(double bytes, double seconds) {
  UString t = Format2(bytes / 1073741824.0 / seconds) + u"GB/S";
  if (t.starts_with(u"0.")) t = Format2(bytes / 1048576.0 / seconds) + u"MB/S";
  if (t.starts_with(u"0.")) t = Format2(bytes / 1024.0 / seconds) + u"KB/S";
  if (t.starts_with(u"0.")) {
    const UString b = Format2(bytes / seconds);
    if (b.size() < 6) t = b + u"Byte/S";
  }
  return t;
}

THttpThread::THttpThread() {
  NewHttp();
}

THttpThread::~THttpThread() {
  // StopHttp comes first so a running transfer is aborted and Execute can return; otherwise the
  // join could wait for the whole download.
  if (thread_.joinable()) {
    StopHttp();
    thread_.join();
  }
  std::lock_guard lock(httpMutex_);
  http_.reset();
}

void THttpThread::Start() {
  // Held while thread_ is assigned: a thread that ends at once must not look at thread_ before.
  std::lock_guard lock(threadMutex_);
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void THttpThread::WaitFor() {
  // A thread cannot join itself, so a call from inside Execute returns at once.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void THttpThread::DetachThread() {
  std::lock_guard lock(threadMutex_);
  // Detaches only from the thread itself, so a later destructor on that thread finds nothing
  // joinable and does not join.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) thread_.detach();
}

void THttpThread::NewHttp() {
  auto fresh = std::make_unique<THttpGet>();
  fresh->Format.clear();
  fresh->HTML.clear();
  fresh->AllowCookies = true;
  ConnectEvents(*fresh);
  std::unique_ptr<THttpGet> old;
  {
    std::lock_guard lock(httpMutex_);
    old = std::move(http_);
    http_ = std::move(fresh);
  }
  if (old) old->Disconnect();
}

void THttpThread::StopHttp() {
  // Set before the disconnect so StopRequested already reports a stop when the client notices it.
  terminated_.store(true);
  std::lock_guard lock(httpMutex_);
  if (http_) http_->Disconnect();
}

void THttpThread::ClearLastCache() {
  std::error_code ec;
  if (!LastCacheFile.empty())
    std::filesystem::remove(std::filesystem::path(TextToUtf8(LastCacheFile)), ec);
}

UString THttpThread::Speed() const {
  std::lock_guard lock(speedMutex_);
  return speed_;
}

void THttpThread::ConnectEvents(THttpGet& http) {
  http.OnWorkBegin = [this](std::int64_t expected) { HandleWorkBegin(expected); };
  http.OnWork = [this](std::int64_t soFar) { HandleWork(soFar); };
  http.OnWorkEnd = [this] {
    if (OnWorkEnd) OnWorkEnd();
  };
  http.OnConnected = [this] {
    if (OnConnected) OnConnected();
  };
  // With no handler set, redirects are followed.
  http.OnRedirect = [this](UString& target) { return OnRedirect ? OnRedirect(target) : true; };
  http.StopRequested = [this] { return Terminated(); };
}

void THttpThread::HandleWorkBegin(std::int64_t expected) {
  workStart_ = std::chrono::steady_clock::now();
  workMax_.store(expected);
  if (OnWorkBegin) OnWorkBegin(expected);
}

void THttpThread::HandleWork(std::int64_t soFar) {
  if (Terminated()) http_->Disconnect();
  if (OnWork) OnWork(soFar);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - workStart_).count();
  {
    std::lock_guard lock(speedMutex_);
    speed_ = elapsed > 0 ? SpeedText(static_cast<double>(soFar), elapsed) : UString();
  }
  const std::int64_t max = workMax_.load();
  // Percent with two decimals: 1234 of 5000 gives round(2468.0) / 100 = 24.68; -1 when the size is
  // unknown (0 or less).
  progress_.store(max <= 0 ? -1.0 : std::round(static_cast<double>(soFar) * 10000.0 / max) / 100.0);
}

}  // namespace bv
