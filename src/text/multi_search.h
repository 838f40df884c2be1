// Many needles searched in one pass over a text (an Aho-Corasick automaton), for work that would
// otherwise scan a page once per word.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/ustring.h"

namespace bv {

class MultiSearch {
 public:
  // The needle's number (the same number for the same text); an empty needle is never found.
  size_t Add(UStringView needle);
  size_t Size() const { return lengths_.size(); }

  // Calls `found(needle, end)` for every occurrence, overlapping ones included, in order of
  // their end (one past the last character).
  void Scan(UStringView text, const std::function<void(size_t needle, size_t end)>& found);

  // Occurrences of each needle, each search going on after the previous occurrence (so
  // "aa" occurs twice in "aaaa" and twice in "aaaaa").
  std::vector<size_t> CountSeparate(UStringView text);

 private:
  struct Node {
    size_t fail = 0;
    size_t output = kNone;      // the needle that ends here, if any
    size_t nextOutput = kNone;  // the nearest node on the fail chain that ends a needle
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);

  size_t Child(size_t node, char16_t c) const;
  void Build();

  std::vector<Node> nodes_ = std::vector<Node>(1);        // the root
  std::unordered_map<unsigned long long, size_t> edges_;  // (node << 16 | unit) -> child
  // Once built: the root's children by unit (most steps start there), and every node's
  // children side by side, sorted by unit.
  std::vector<size_t> rootEdges_;
  std::vector<size_t> firstEdge_;  // per node, and one past the last
  std::vector<char16_t> edgeUnits_;
  std::vector<size_t> edgeTargets_;
  std::vector<size_t> lengths_;
  size_t emptyNeedle_ = kNone;
  bool built_ = false;
};

}  // namespace bv
