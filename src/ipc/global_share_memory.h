// One named message block shared by the program's processes. A sender writes a message under
// the block's guard and announces it; every other process that has the block open is woken and
// handles the message on its user-interface thread.
//
// The wake-up is a futex word in the shared object (beside the 10300 bytes of the message): a
// listener thread per open block sleeps in FUTEX_WAIT on it and costs no CPU while idle; a sender
// bumps the word and calls FUTEX_WAKE, which reaches every process that has the object mapped
// without a display, without one socket per listener to keep track of, and without waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "base/ustring.h"
#include "ipc/block_layout.h"

namespace bv::ipc {

class SharedRegion;
struct BlockState;

class TGlobalShareMemory;

// A message as read from the block, with the announcement it came with.
struct ShareMessage : BlockMessage {
  uint32_t sequence = 0;
  uint64_t announcer = 0;
};

using TOnRecieveEvent =
    std::function<void(TGlobalShareMemory& sender, const ShareMessage& message)>;

class TGlobalShareMemory {
 public:
  TGlobalShareMemory();
  ~TGlobalShareMemory();
  TGlobalShareMemory(const TGlobalShareMemory&) = delete;
  TGlobalShareMemory& operator=(const TGlobalShareMemory&) = delete;

  // Opens the block of that name when some process has it open; false otherwise.
  bool OpenBlock(UStringView name);
  // Opens the block, creating it when missing. The size has no effect: every block has the one
  // layout.
  bool OpenOrCreateBlock(UStringView name, size_t size = kBlockSize);
  void CloseBlock();

  // The name, lower-cased.
  const UString& name() const { return name_; }
  bool created() const;
  bool IsOpen() const;

  // Writes a message from this process (command cut to 50 bytes, text to 5121 units).
  bool WriteMessage(UStringView command, UStringView text);
  // Wakes the other processes with the block open. Never waits for them.
  void Announce() const;
  // A consistent copy of the message now in the block (never half of two messages).
  bool ReadMessage(ShareMessage& message) const;

  // Called on the user-interface thread when another process announced a message here; the
  // block's own announcements are ignored. A burst may be seen as its last message only.
  TOnRecieveEvent OnRecieveMsg;

  // What an announcing thread needs after the block may have been closed.
  std::shared_ptr<const SharedRegion> region() const { return region_; }
  static void Announce(const SharedRegion& region);

 private:
  bool Open(UStringView name, bool create);
  void StartListener();
  void StopListener();
  void Deliver();

  UString name_;
  uint64_t token_;
  std::shared_ptr<SharedRegion> region_;
  std::shared_ptr<BlockState> state_;
  std::thread listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> listening_{false};
};

}  // namespace bv::ipc
