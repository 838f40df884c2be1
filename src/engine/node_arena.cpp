#include "engine/node_arena.h"

#include <cstdint>
#include <new>

namespace bv::script {

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kLargestBlock = 256 * 1024;
// In front of every node: where its memory came from, so that releasing it knows what to do.
constexpr size_t kHeader = kAlign;
enum : uintptr_t { kFromHeap = 0, kFromArena = 1 };

thread_local NodeArena* t_arenas[2] = {nullptr, nullptr};

size_t RoundUp(size_t size) {
  return (size + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

void* NodeArena::Take(size_t size) {
  size = RoundUp(size);
  if (size > left_) {
    while (blockSize_ < size)
      blockSize_ *= 2;
    blocks_.emplace_back(new std::byte[blockSize_]);  // no need to clear it
    next_ = blocks_.back().get();
    left_ = blockSize_;
    if (blockSize_ < kLargestBlock) blockSize_ *= 2;
  }
  void* p = next_;
  next_ += size;
  left_ -= size;
  return p;
}

ArenaScope::ArenaScope(NodeFamily family, NodeArena& arena)
    : family_(family), saved_(t_arenas[static_cast<int>(family)]) {
  t_arenas[static_cast<int>(family)] = &arena;
}

ArenaScope::~ArenaScope() {
  t_arenas[static_cast<int>(family_)] = saved_;
}

void* AllocateNode(NodeFamily family, size_t size) {
  NodeArena* arena = t_arenas[static_cast<int>(family)];
  auto* p =
      static_cast<std::byte*>(arena ? arena->Take(kHeader + size) : ::operator new(kHeader + size));
  *reinterpret_cast<uintptr_t*>(p) = arena ? kFromArena : kFromHeap;
  return p + kHeader;
}

void ReleaseNode(void* node) noexcept {
  if (!node) return;
  auto* p = static_cast<std::byte*>(node) - kHeader;
  if (*reinterpret_cast<uintptr_t*>(p) == kFromHeap) ::operator delete(p);
}

}  // namespace bv::script
