// MD5 (RFC 1321) digests in lower-case hexadecimal.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  Md5();
  void Update(std::string_view bytes);
  // The digest of everything given so far; the object then starts over.
  Digest Finish();

 private:
  void Reset();
  void Transform(const unsigned char* block);

  std::uint32_t state_[4];
  std::uint64_t length_ = 0;
  unsigned char buffer_[64];
};

std::string Md5Hex(const Md5::Digest& digest);
std::string Md5Hex(std::string_view bytes);
// 32 digits of the file's bytes, or empty when it cannot be read.
std::string Md5FileHex(const std::filesystem::path& path);

// The first `len` digits of the digest of the text's UTF-8 bytes (an ASCII text hashes as its
// own bytes).
UString md5(UStringView text, int len = 32);
// `len` digits of the file's digest starting with the fifth; empty when it cannot be read.
UString md5file(const std::filesystem::path& path, int len = 32);

}  // namespace bv
