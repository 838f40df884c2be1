// The most characters one text (or bytes one byte string) and the most items one array may
// hold. A script that grows a value past it fails at once with a clear runtime error, instead of
// taking the machine's memory until the allocator gives up. A process-wide setting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bv::script {

// 2^27: a text of 256 MiB, an array of 2 GiB of values.
inline constexpr size_t kDefaultMaxValueSize = size_t{1} << 27;

size_t MaxValueSize();
void SetMaxValueSize(size_t size);

[[noreturn]] void ThrowTextTooLong();
[[noreturn]] void ThrowArrayTooLong();

inline void CheckTextSize(size_t size) {
  if (size > MaxValueSize()) ThrowTextTooLong();
}
inline void CheckArraySize(size_t size) {
  if (size > MaxValueSize()) ThrowArrayTooLong();
}

}  // namespace bv::script
