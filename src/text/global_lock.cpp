#include "text/global_lock.h"

namespace bv {

// A function-local static, created on first use.
std::recursive_mutex& GlobalLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace bv
