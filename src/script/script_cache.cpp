/*
 * Maps script paths to texts in one process-wide table guarded by a mutex. Read gives "" on a miss
 * or while noscriptcache.lock exists in the application folder; Write and Clear work either way.
 */
#include "script/script_cache.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "text/app_path.h"

namespace bv {

namespace {

struct Cache {
  std::mutex mutex;
  std::unordered_map<UString, UString> texts;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

bool ScriptCache::ReadingEnabled() {
  std::error_code ec;
  // Checked on every Read, so adding or removing the lock file takes effect at once. An error from
  // exists counts as no file, which leaves reading on.
  return !std::filesystem::exists(
      std::filesystem::path(TextToUtf8(AppPath())) / "noscriptcache.lock", ec);
}

UString ScriptCache::Read(UStringView path) {
  if (!ReadingEnabled()) return UString();
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.texts.find(UString(path));
  return it == cache.texts.end() ? UString() : it->second;
}

void ScriptCache::Write(UStringView path, UStringView text) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.texts[UString(path)] = UString(text);
}

void ScriptCache::Clear() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.texts.clear();
}

}  // namespace bv
