/*
 * Holds the process-wide size limit in an atomic, read and written with relaxed order since it
 * stands alone, and builds the error messages that report that limit in decimal.
 */
#include "engine/size_limit.h"

#include <atomic>
#include <string>

#include "engine/script_error.h"

namespace bv::script {

namespace {

std::atomic<size_t> g_maxValueSize{kDefaultMaxValueSize};

std::u16string Decimal(size_t n) {
  return Ascii(std::to_string(n).c_str());
}

}  // namespace

size_t MaxValueSize() {
  return g_maxValueSize.load(std::memory_order_relaxed);
}

void SetMaxValueSize(size_t size) {
  g_maxValueSize.store(size, std::memory_order_relaxed);
}

void ThrowTextTooLong() {
  ThrowError(u"Text too long: the limit is " + Decimal(MaxValueSize()) + u" characters");
}

void ThrowArrayTooLong() {
  ThrowError(u"Array too long: the limit is " + Decimal(MaxValueSize()) + u" items");
}

}  // namespace bv::script
