// A process's open message blocks, by lower-cased name, and the sending of messages on them.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "ipc/global_share_memory.h"

namespace bv::ipc {

class TShareMemoryManage {
 public:
  explicit TShareMemoryManage(TOnRecieveEvent onRecive = {});
  ~TShareMemoryManage();
  TShareMemoryManage(const TShareMemoryManage&) = delete;
  TShareMemoryManage& operator=(const TShareMemoryManage&) = delete;

  // The open block of that name, or a newly opened (or created) one; null when the system
  // refuses it.
  TGlobalShareMemory* OpenOrCreate(UStringView name, size_t size = kBlockSize);
  void CloseBlock(UStringView name);
  TGlobalShareMemory* FindBlock(UStringView name) const;
  // Whether some process has a block of that name open; opens nothing.
  static bool BlockExists(UStringView name);

  // One message on the open block of that name (nothing when this process has none).
  void Send(UStringView name, UStringView command, UStringView text);
  // One message on every open block. Up to 20 blocks each is announced from its own thread;
  // above that one thread announces them all, after all are written.
  void SendAll(UStringView command, UStringView text);
  // Announces the block's current message from a new thread, so the sender never waits.
  void CreateMessageThread(TGlobalShareMemory& block);

  size_t BlockCount() const { return blocks_.size(); }
  // How many announcing threads this manager has started (for tests and diagnostics).
  size_t AnnouncingThreads() const { return announcingThreads_.load(); }

  TOnRecieveEvent OnRecive;

 private:
  void AnnounceFromThread(std::vector<std::shared_ptr<const SharedRegion>> regions);

  std::vector<std::unique_ptr<TGlobalShareMemory>> blocks_;
  std::atomic<size_t> announcingThreads_{0};
};

}  // namespace bv::ipc
