// Memory for the nodes of one tree. A compile makes tens of thousands of small nodes and they
// all go away together, so they are cut in order from a few large blocks and the blocks are
// freed at once: that is several times cheaper than the general heap, and a tree that lies
// together in memory also runs faster. Nodes made while no arena is open come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <vector>

namespace bv::script {

class NodeArena final : public std::pmr::memory_resource {
 public:
  // The first block's size; later blocks double up to a limit, so a short text stays small.
  explicit NodeArena(size_t firstBlock = 2048) : blockSize_(firstBlock) {}
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // size bytes aligned for any node; they live as long as the arena.
  void* Take(size_t size) {
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size > left_) NextBlock(size);
    void* p = next_;
    next_ += size;
    left_ -= size;
    return p;
  }

  static constexpr size_t kAlign = alignof(std::max_align_t);

 private:
  void NextBlock(size_t size);
  // As a memory resource (for the lists inside nodes): given back with the arena.
  void* do_allocate(size_t bytes, size_t) override { return Take(bytes); }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t blockSize_;
};

// The arenas nodes of this thread are made in while an ArenaScope lives: one for syntax trees,
// one for compiled nodes (they live for different times). A scope with no arena sends nodes
// back to the heap, for host code that a compile calls (a unit loader).
enum class NodeFamily { Syntax, Compiled };

class ArenaScope {
 public:
  ArenaScope(NodeFamily family, NodeArena* arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  NodeFamily family_;
  NodeArena* saved_;
};

namespace detail {
inline thread_local NodeArena* t_arenas[2] = {nullptr, nullptr};
// In front of every node: where its memory came from, so that releasing it knows what to do.
inline constexpr size_t kNodeHeader = NodeArena::kAlign;
enum : uintptr_t { kFromHeap = 0, kFromArena = 1 };
}  // namespace detail

// The allocation functions of the node base classes.
inline void* AllocateNode(NodeFamily family, size_t size) {
  NodeArena* arena = detail::t_arenas[static_cast<int>(family)];
  auto* p = static_cast<std::byte*>(arena ? arena->Take(detail::kNodeHeader + size)
                                          : ::operator new(detail::kNodeHeader + size));
  *reinterpret_cast<uintptr_t*>(p) = arena ? detail::kFromArena : detail::kFromHeap;
  return p + detail::kNodeHeader;
}

// Memory for the lists inside compiled nodes: the open arena's, else the heap.
inline std::pmr::memory_resource* CompiledNodeMemory() {
  NodeArena* arena = detail::t_arenas[static_cast<int>(NodeFamily::Compiled)];
  return arena ? static_cast<std::pmr::memory_resource*>(arena) : std::pmr::new_delete_resource();
}

inline void ReleaseNode(void* node) noexcept {
  if (!node) return;
  auto* p = static_cast<std::byte*>(node) - detail::kNodeHeader;
  if (*reinterpret_cast<uintptr_t*>(p) == detail::kFromHeap) ::operator delete(p);
}

}  // namespace bv::script
