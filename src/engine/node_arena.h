// Memory for the nodes of one tree. A compile makes tens of thousands of small nodes and they
// all go away together, so they are cut in order from a few large blocks and the blocks are
// freed at once: that is several times cheaper than the general heap, and a tree that lies
// together in memory also runs faster. Nodes made while no arena is open come from the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace bv::script {

class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // size bytes aligned for any node; they live as long as the arena.
  void* Take(size_t size);

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t blockSize_ = 2048;  // doubles up to a limit: a short eval text stays small
};

// The arenas nodes of this thread are made in while an ArenaScope lives: one for syntax trees,
// one for compiled nodes (they live for different times).
enum class NodeFamily { Syntax, Compiled };

class ArenaScope {
 public:
  ArenaScope(NodeFamily family, NodeArena& arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  NodeFamily family_;
  NodeArena* saved_;
};

// The allocation functions of the node base classes.
void* AllocateNode(NodeFamily family, size_t size);
void ReleaseNode(void* node) noexcept;

}  // namespace bv::script
