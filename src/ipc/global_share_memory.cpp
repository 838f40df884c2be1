#include "ipc/global_share_memory.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "ipc/shared_region.h"
#include "platform/ui_thread.h"
#include "text/text_case.h"

namespace bv::ipc {

namespace {

// What follows the message bytes in the shared object: the futex word, who wrote the current
// message, and the guard that keeps readers from seeing half of one message and half of another.
// The guard is a robust mutex, so a writer killed while holding it does not block the others.
struct Control {
  std::atomic<uint32_t> sequence;  // bumped with every message; the futex word
  uint32_t reserved;
  uint64_t announcer;  // token of the block object that wrote the message
  pthread_mutex_t guard;
};

constexpr size_t kControlOffset = (kBlockSize + 7) / 8 * 8;
// Three pages; the region keeps its last word for its own "initialized" mark.
constexpr size_t kRegionSize = 3 * 4096;
static_assert(kControlOffset + sizeof(Control) + sizeof(unsigned) <= kRegionSize);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

Control& ControlOf(void* view) {
  return *std::launder(
      reinterpret_cast<Control*>(static_cast<unsigned char*>(view) + kControlOffset));
}

void InitializeRegion(void* view) {
  std::memset(view, 0, kRegionSize - sizeof(unsigned));
  auto* control = new (static_cast<unsigned char*>(view) + kControlOffset) Control;
  control->sequence.store(0);
  control->reserved = 0;
  control->announcer = 0;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&control->guard, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

long Futex(std::atomic<uint32_t>& word, int operation, uint32_t value) {
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, nullptr,
                   nullptr, 0);
}

// Holds the guard; a message its dead holder left half-written is cleared.
class Guard {
 public:
  Guard(Control& control, unsigned char* view) : control_(control) {
    const int rc = pthread_mutex_lock(&control_.guard);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(&control_.guard);
      WriteBlock(view, BlockMessage{});
      control_.announcer = 0;
    }
    locked_ = rc == 0 || rc == EOWNERDEAD;
  }
  ~Guard() {
    if (locked_) pthread_mutex_unlock(&control_.guard);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool locked() const { return locked_; }

 private:
  Control& control_;
  bool locked_ = false;
};

uint64_t NewToken() {
  static std::atomic<uint32_t> counter{0};
  return (static_cast<uint64_t>(::getpid()) << 32) | ++counter;
}

}  // namespace

// Shared between a block and the deliveries it has posted to the user-interface thread, which
// may run after the block is closed.
struct BlockState {
  std::recursive_mutex mutex;
  TGlobalShareMemory* block = nullptr;  // null once closed
  std::atomic<bool> pending{false};     // a delivery is queued and has not read the block yet
  bool deliveredAny = false;
  uint32_t delivered = 0;  // sequence of the last message handled
  std::atomic<bool> listenerDone{false};
};

TGlobalShareMemory::TGlobalShareMemory() : token_(NewToken()) {}

TGlobalShareMemory::~TGlobalShareMemory() {
  CloseBlock();
}

bool TGlobalShareMemory::OpenBlock(UStringView name) {
  return Open(name, false);
}

bool TGlobalShareMemory::OpenOrCreateBlock(UStringView name, size_t) {
  return Open(name, true);
}

bool TGlobalShareMemory::Open(UStringView name, bool create) {
  CloseBlock();
  name_ = LowerText(name);
  auto region = std::make_shared<SharedRegion>();
  if (!region->Attach(SharedRegion::SystemName(name), kRegionSize, create, InitializeRegion))
    return false;
  region_ = std::move(region);
  StartListener();
  return true;
}

void TGlobalShareMemory::CloseBlock() {
  StopListener();
  region_.reset();
}

bool TGlobalShareMemory::created() const {
  return region_ && region_->created();
}

bool TGlobalShareMemory::IsOpen() const {
  return region_ != nullptr;
}

bool TGlobalShareMemory::WriteMessage(UStringView command, UStringView text) {
  if (!region_) return false;
  BlockMessage message{static_cast<uint32_t>(::getpid()), UString(command),
                       UString(FittingText(text))};
  auto* view = static_cast<unsigned char*>(region_->view());
  Control& control = ControlOf(view);
  Guard guard(control, view);
  if (!guard.locked()) return false;
  WriteBlock(view, message);
  control.announcer = token_;
  control.sequence.fetch_add(1, std::memory_order_release);
  return true;
}

void TGlobalShareMemory::Announce() const {
  if (region_) Announce(*region_);
}

void TGlobalShareMemory::Announce(const SharedRegion& region) {
  Futex(ControlOf(region.view()).sequence, FUTEX_WAKE, INT_MAX);
}

bool TGlobalShareMemory::ReadMessage(ShareMessage& message) const {
  if (!region_) return false;
  auto* view = static_cast<unsigned char*>(region_->view());
  Control& control = ControlOf(view);
  Guard guard(control, view);
  if (!guard.locked()) return false;
  static_cast<BlockMessage&>(message) = ReadBlock(view);
  message.sequence = control.sequence.load(std::memory_order_acquire);
  message.announcer = control.announcer;
  return true;
}

void TGlobalShareMemory::StartListener() {
  state_ = std::make_shared<BlockState>();
  state_->block = this;
  stop_ = false;
  std::shared_ptr<SharedRegion> region = region_;
  std::shared_ptr<BlockState> state = state_;
  // Messages count from the moment of opening, not from when the thread gets to run.
  const uint32_t opened = ControlOf(region->view()).sequence.load(std::memory_order_acquire);
  listener_ = std::thread([this, region, state, opened] {
    std::atomic<uint32_t>& sequence = ControlOf(region->view()).sequence;
    uint32_t seen = opened;
    while (!stop_.load()) {
      Futex(sequence, FUTEX_WAIT, seen);
      if (stop_.load()) break;
      const uint32_t now = sequence.load(std::memory_order_acquire);
      if (now == seen) continue;  // a spurious wake, or another process closing its listener
      seen = now;
      if (state->pending.exchange(true)) continue;  // the queued delivery will read this one
      Ui().Post([weak = std::weak_ptr<BlockState>(state)] {
        const std::shared_ptr<BlockState> s = weak.lock();
        if (!s) return;
        std::lock_guard lock(s->mutex);
        s->pending = false;
        if (s->block) s->block->Deliver();
      });
    }
    state->listenerDone = true;
  });
}

void TGlobalShareMemory::StopListener() {
  if (!listener_.joinable()) return;
  stop_ = true;
  // The listener may be just about to sleep: wake until it has seen the flag. Other processes'
  // listeners wake too, find no new message and sleep again.
  while (!state_->listenerDone.load()) {
    Announce();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  listener_.join();
  std::lock_guard lock(state_->mutex);
  state_->block = nullptr;
}

void TGlobalShareMemory::Deliver() {
  ShareMessage message;
  if (!ReadMessage(message)) return;
  if (state_->deliveredAny && message.sequence == state_->delivered) return;
  state_->deliveredAny = true;
  state_->delivered = message.sequence;
  if (message.announcer == token_) return;  // our own announcement
  if (OnRecieveMsg) OnRecieveMsg(*this, message);
}

}  // namespace bv::ipc
