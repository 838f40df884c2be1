/*
 * Keeps the blocks this process has open, keyed by lower-cased name, and sends messages on them. A
 * send first writes the message into the block and only then announces it from a detached thread.
 * That thread holds shared pointers to the regions, so the caller never waits on the wake-up, and
 * closing a block afterwards leaves the announcer's mapping in place.
 */
#include "ipc/share_memory_manage.h"

#include <algorithm>
#include <thread>

#include "ipc/shared_region.h"
#include "text/text_case.h"

namespace bv::ipc {

namespace {

// Up to this many blocks, SendAll starts one announcing thread per written block. With 21 or more
// blocks it starts a single thread.
constexpr size_t kThreadPerBlockLimit = 20;

}  // namespace

TShareMemoryManage::TShareMemoryManage(TOnRecieveEvent onRecive) : OnRecive(std::move(onRecive)) {}

TShareMemoryManage::~TShareMemoryManage() = default;

TGlobalShareMemory* TShareMemoryManage::OpenOrCreate(UStringView name, size_t size) {
  const UString lower = LowerText(name);
  if (TGlobalShareMemory* open = FindBlock(lower)) return open;
  auto block = std::make_unique<TGlobalShareMemory>();
  block->OnRecieveMsg = OnRecive;
  // On failure the new block is destroyed here and nothing is stored.
  if (!block->OpenOrCreateBlock(lower, size)) return nullptr;
  blocks_.push_back(std::move(block));
  return blocks_.back().get();
}

void TShareMemoryManage::CloseBlock(UStringView name) {
  const UString lower = LowerText(name);
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [&](const auto& block) { return block->name() == lower; });
  // Erasing destroys the block, and its destructor closes it. An unknown name does nothing.
  if (it != blocks_.end()) blocks_.erase(it);
}

TGlobalShareMemory* TShareMemoryManage::FindBlock(UStringView name) const {
  const UString lower = LowerText(name);
  for (const auto& block : blocks_)
    if (block->name() == lower) return block.get();
  return nullptr;
}

bool TShareMemoryManage::BlockExists(UStringView name) {
  return SharedRegion::Exists(SharedRegion::SystemName(name));
}

void TShareMemoryManage::Send(UStringView name, UStringView command, UStringView text) {
  TGlobalShareMemory* block = FindBlock(name);
  if (!block || !block->WriteMessage(command, text)) return;
  CreateMessageThread(*block);
}

void TShareMemoryManage::SendAll(UStringView command, UStringView text) {
  const bool oneThread = blocks_.size() > kThreadPerBlockLimit;
  std::vector<std::shared_ptr<const SharedRegion>> written;
  for (const auto& block : blocks_) {
    if (!block->WriteMessage(command, text)) continue;
    if (oneThread)
      written.push_back(block->region());
    else
      CreateMessageThread(*block);
  }
  // The single thread announces only after every block is written, and no thread starts when no
  // write succeeded.
  if (oneThread && !written.empty()) AnnounceFromThread(std::move(written));
}

void TShareMemoryManage::CreateMessageThread(TGlobalShareMemory& block) {
  if (auto region = block.region()) AnnounceFromThread({std::move(region)});
}

void TShareMemoryManage::AnnounceFromThread(
    std::vector<std::shared_ptr<const SharedRegion>> regions) {
  ++announcingThreads_;
  // The thread owns what it announces, so closing a block meanwhile is safe.
  std::thread([regions = std::move(regions)] {
    for (const auto& region : regions)
      TGlobalShareMemory::Announce(*region);
  }).detach();
}

}  // namespace bv::ipc
