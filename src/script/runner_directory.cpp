/*
 * Keeps two process-wide tables from identity number to a weak runner pointer, one keyed by the
 * runner's own number and one by its HTTP client's number, both guarded by one mutex.
 * RememberRunner writes both and may first sweep out freed entries. The find functions lock the
 * weak pointer, so a freed runner comes back as null.
 */
#include "script/runner_directory.h"

#include <mutex>
#include <unordered_map>

#include "script/runner.h"

namespace bv {

namespace {

struct Directory {
  std::mutex mutex;
  std::unordered_map<int32_t, std::weak_ptr<TDoScript>> byRunner;
  std::unordered_map<int32_t, std::weak_ptr<TDoScript>> byClient;
  size_t pruneAt = 64;

  // Drops entries of freed runners once the tables have doubled since the last sweep.
  void Prune() {
    if (byRunner.size() < pruneAt) return;
    std::erase_if(byRunner, [](const auto& entry) { return entry.second.expired(); });
    std::erase_if(byClient, [](const auto& entry) { return entry.second.expired(); });
    // Only byRunner's size triggers a sweep, and byClient is swept along with it. A sweep leaving
    // 40 live entries sets the next threshold to 80; one leaving 10 keeps it at 64.
    pruneAt = std::max<size_t>(64, byRunner.size() * 2);
  }
};

Directory& TheDirectory() {
  static Directory directory;
  return directory;
}

std::shared_ptr<TDoScript> Lookup(std::unordered_map<int32_t, std::weak_ptr<TDoScript>>& table,
                                  int32_t id) {
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second.lock();
}

}  // namespace

void RememberRunner(const std::shared_ptr<TDoScript>& runner) {
  if (!runner) return;
  Directory& d = TheDirectory();
  std::lock_guard lock(d.mutex);
  d.Prune();
  d.byRunner[runner->Id()] = runner;
  d.byClient[runner->HttpId()] = runner;
}

std::shared_ptr<TDoScript> FindRunner(int32_t runnerId) {
  Directory& d = TheDirectory();
  std::lock_guard lock(d.mutex);
  return Lookup(d.byRunner, runnerId);
}

std::shared_ptr<TDoScript> FindRunnerOfClient(int32_t httpId) {
  Directory& d = TheDirectory();
  std::lock_guard lock(d.mutex);
  return Lookup(d.byClient, httpId);
}

}  // namespace bv
