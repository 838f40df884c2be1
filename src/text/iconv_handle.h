// One iconv conversion descriptor, closed when it goes out of scope.
#pragma once

#include <iconv.h>

#include <cstddef>

namespace bv {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  // Back to the initial shift state, after an error.
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts the whole input or nothing; returns the number of output bytes, or -1.
  long Convert(const void* in, size_t inSize, void* out, size_t outSize) {
    Reset();
    char* inPtr = static_cast<char*>(const_cast<void*>(in));
    char* outPtr = static_cast<char*>(out);
    size_t outLeft = outSize;
    if (iconv(cd_, &inPtr, &inSize, &outPtr, &outLeft) == static_cast<size_t>(-1) || inSize != 0)
      return -1;
    return static_cast<long>(outSize - outLeft);
  }

 private:
  iconv_t cd_;
};

}  // namespace bv
