/*
 * Grows a NodeArena by one block when a request no longer fits, and installs a thread's current
 * arena for one node family, putting the previous one back when the scope ends.
 */
#include "engine/node_arena.h"

namespace bv::script {

namespace {

constexpr size_t kLargestBlock = 256 * 1024;

}  // namespace

void NodeArena::NextBlock(size_t size) {
  // A request larger than the block size doubles the size until it fits; the rest of the current
  // block is left unused. Later blocks double only while below 256 KiB, so 2048 becomes 4096 for
  // the next block.
  while (blockSize_ < size)
    blockSize_ *= 2;
  blocks_.emplace_back(new std::byte[blockSize_]);  // no need to clear it
  next_ = blocks_.back().get();
  left_ = blockSize_;
  if (blockSize_ < kLargestBlock) blockSize_ *= 2;
}

ArenaScope::ArenaScope(NodeFamily family, NodeArena* arena)
    : family_(family), saved_(detail::t_arenas[static_cast<int>(family)]) {
  detail::t_arenas[static_cast<int>(family)] = arena;
}

ArenaScope::~ArenaScope() {
  detail::t_arenas[static_cast<int>(family_)] = saved_;
}

}  // namespace bv::script
