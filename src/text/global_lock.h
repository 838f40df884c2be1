// The one process-wide recursive lock shared by several subsystems (thread registry, start
// callbacks, the hub's app table, browser registration, trace reports, whole-file reads/writes).
#pragma once

#include <mutex>

namespace bv {

std::recursive_mutex& GlobalLock();

using GlobalLockGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace bv
