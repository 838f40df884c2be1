/*
 * Implements an Aho-Corasick search over UTF-16 units. Add grows a trie whose edges live in a hash
 * map. Build, which Scan runs when needles were added since the last build, flattens those edges
 * into a direct root table and sorted per-node ranges, then sets fail links breadth first. Scan
 * walks the text once and reports every needle ending at each position. CountSeparate filters
 * those reports into non-overlapping counts per needle.
 */
#include "text/multi_search.h"

#include <algorithm>
#include <deque>

namespace bv {

namespace {

// The node number sits above the 16 bits of the unit, so each (node, unit) pair gets its own key.
unsigned long long EdgeKey(size_t node, char16_t c) {
  return (static_cast<unsigned long long>(node) << 16) | c;
}

}  // namespace

size_t MultiSearch::Child(size_t node, char16_t c) const {
  if (!built_) {
    const auto it = edges_.find(EdgeKey(node, c));
    return it == edges_.end() ? kNone : it->second;
  }
  // The root has a 65536-entry table, one slot per unit, so its lookups need no search.
  if (node == 0) return rootEdges_[c];
  const auto first = edgeUnits_.begin() + static_cast<std::ptrdiff_t>(firstEdge_[node]);
  const auto last = edgeUnits_.begin() + static_cast<std::ptrdiff_t>(firstEdge_[node + 1]);
  // Any other node binary-searches its sorted range of units.
  const auto at = std::lower_bound(first, last, c);
  return at != last && *at == c ? edgeTargets_[static_cast<size_t>(at - edgeUnits_.begin())]
                                : kNone;
}

size_t MultiSearch::Add(UStringView needle) {
  if (needle.empty()) {
    // The empty needle gets a number but no trie node, so Scan never reports it; adding it again
    // returns the same number.
    if (emptyNeedle_ == kNone) {
      emptyNeedle_ = lengths_.size();
      lengths_.push_back(0);
    }
    return emptyNeedle_;
  }
  // A new needle makes the flat tables and fail links stale until the next Build.
  built_ = false;
  size_t node = 0;
  for (char16_t c : needle) {
    size_t next = Child(node, c);
    if (next == kNone) {
      next = nodes_.size();
      nodes_.push_back(Node{});
      edges_.emplace(EdgeKey(node, c), next);
    }
    node = next;
  }
  // The same text added twice ends on the same node and gets its existing number back.
  if (nodes_[node].output == kNone) {
    nodes_[node].output = lengths_.size();
    lengths_.push_back(needle.size());
  }
  return nodes_[node].output;
}

void MultiSearch::Build() {
  // Children per node, to walk the trie breadth first.
  std::vector<std::vector<std::pair<char16_t, size_t>>> children(nodes_.size());
  for (const auto& [key, child] : edges_)
    children[key >> 16].emplace_back(static_cast<char16_t>(key & 0xFFFF), child);
  rootEdges_.assign(0x10000, kNone);
  for (const auto& [c, child] : children[0])
    rootEdges_[c] = child;
  firstEdge_.assign(nodes_.size() + 1, 0);
  edgeUnits_.clear();
  edgeTargets_.clear();
  for (size_t node = 0; node < nodes_.size(); ++node) {
    std::sort(children[node].begin(), children[node].end());
    firstEdge_[node] = edgeUnits_.size();
    for (const auto& [c, child] : children[node]) {
      edgeUnits_.push_back(c);
      edgeTargets_.push_back(child);
    }
  }
  firstEdge_[nodes_.size()] = edgeUnits_.size();
  built_ = true;  // from here Child reads these tables
  std::deque<size_t> queue{0};
  while (!queue.empty()) {
    const size_t node = queue.front();
    queue.pop_front();
    // Breadth-first order means every shallower node's fail link is set before a deeper node
    // follows it.
    for (const auto& [c, child] : children[node]) {
      size_t fail = 0;
      if (node != 0) {
        // Walks the parent's fail chain until some node has a child on c; if even the root has
        // none, the fail link is the root.
        for (size_t f = nodes_[node].fail;; f = nodes_[f].fail) {
          const size_t next = Child(f, c);
          if (next != kNone) {
            fail = next;
            break;
          }
          if (f == 0) break;
        }
      }
      Node& n = nodes_[child];
      n.fail = fail;
      // nextOutput skips fail-chain nodes that end no needle, so Scan reaches every suffix match
      // without walking the whole chain.
      n.nextOutput = nodes_[fail].output != kNone ? fail : nodes_[fail].nextOutput;
      queue.push_back(child);
    }
  }
}

void MultiSearch::Scan(UStringView text,
                       const std::function<void(size_t needle, size_t end)>& found) {
  if (!built_) Build();
  size_t node = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    size_t next = Child(node, c);
    // On a mismatch the walk falls back along fail links; at the root an unmatched unit restarts
    // from the root.
    while (next == kNone && node != 0) {
      node = nodes_[node].fail;
      next = Child(node, c);
    }
    node = next == kNone ? 0 : next;
    for (size_t at = nodes_[node].output != kNone ? node : nodes_[node].nextOutput; at != kNone;
         at = nodes_[at].nextOutput)
      found(nodes_[at].output, i + 1);
  }
}

std::vector<size_t> MultiSearch::CountSeparate(UStringView text) {
  std::vector<size_t> counts(lengths_.size(), 0);
  std::vector<size_t> free(lengths_.size(), 0);  // where the next counted occurrence may start
  Scan(text, [&](size_t needle, size_t end) {
    const size_t start = end - lengths_[needle];
    // An occurrence that overlaps the last counted one is skipped. For "aa" in "aaaa", the ends 2,
    // 3 and 4 give starts 0, 1 and 2: start 1 is below free 2 and is skipped, while start 2
    // counts.
    if (start < free[needle]) return;
    ++counts[needle];
    free[needle] = end;
  });
  return counts;
}

}  // namespace bv
