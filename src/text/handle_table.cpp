#include "text/handle_table.h"

#include <limits>

namespace bv {

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

int32_t HandleTable::AddEntry(void* object, const std::type_info& kind) {
  std::lock_guard lock(mutex_);
  // Numbers only grow, so a stale number held by a script finds nothing rather than another
  // object; after wrapping, numbers still in use are skipped.
  while (entries_.count(next_) != 0)
    next_ = next_ == std::numeric_limits<int32_t>::max() ? 1 : next_ + 1;
  int32_t id = next_;
  next_ = next_ == std::numeric_limits<int32_t>::max() ? 1 : next_ + 1;
  entries_.emplace(id, Entry{object, &kind});
  return id;
}

void* HandleTable::FindEntry(int32_t id, const std::type_info& kind) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || *it->second.kind != kind) return nullptr;
  return it->second.object;
}

bool HandleTable::Contains(int32_t id) const {
  std::lock_guard lock(mutex_);
  return entries_.count(id) != 0;
}

void HandleTable::Remove(int32_t id) {
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

size_t HandleTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace bv
