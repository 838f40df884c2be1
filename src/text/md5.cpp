/*
 * Computes MD5 digests incrementally. Update gathers bytes into 64-byte blocks and hands each full
 * block to Transform, which runs four rounds of 16 steps over the four-word state. Finish appends
 * the padding and the bit length through Update, reads out the digest and resets the object. The
 * hex helpers format digests, and the file and text wrappers feed a file in 1 MiB reads or a
 * text's UTF-8 bytes, then cut the hex to the requested length.
 */
#include "text/md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/file_io.h"

namespace bv {

namespace {

// Every caller passes a shift between 4 and 23, so neither shift here is by 32 or more.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// Little-endian: p[0] is the low byte. p[3] is widened first because a byte promoted to int and
// shifted left by 24 could overflow int.
std::uint32_t Load32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

Md5::Md5() {
  Reset();
}

// Finish calls this too, so one object can hash a new input without being rebuilt.
void Md5::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  length_ = 0;
}

void Md5::Transform(const unsigned char* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = Load32(block + 4 * i);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

// Each step adds f(b,c,d), message word k and constant t to a, rotates left by s and adds b. The
// four variables trade roles from step to step, and the block's result is added into the state at
// the end.
#define BV_MD5_STEP(f, a, b, c, d, k, s, t) \
  a += f(b, c, d) + x[k] + (t);             \
  a = RotateLeft(a, s) + b;
#define BV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define BV_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define BV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define BV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

  BV_MD5_STEP(BV_MD5_F, a, b, c, d, 0, 7, 0xd76aa478)
  BV_MD5_STEP(BV_MD5_F, d, a, b, c, 1, 12, 0xe8c7b756)
  BV_MD5_STEP(BV_MD5_F, c, d, a, b, 2, 17, 0x242070db)
  BV_MD5_STEP(BV_MD5_F, b, c, d, a, 3, 22, 0xc1bdceee)
  BV_MD5_STEP(BV_MD5_F, a, b, c, d, 4, 7, 0xf57c0faf)
  BV_MD5_STEP(BV_MD5_F, d, a, b, c, 5, 12, 0x4787c62a)
  BV_MD5_STEP(BV_MD5_F, c, d, a, b, 6, 17, 0xa8304613)
  BV_MD5_STEP(BV_MD5_F, b, c, d, a, 7, 22, 0xfd469501)
  BV_MD5_STEP(BV_MD5_F, a, b, c, d, 8, 7, 0x698098d8)
  BV_MD5_STEP(BV_MD5_F, d, a, b, c, 9, 12, 0x8b44f7af)
  BV_MD5_STEP(BV_MD5_F, c, d, a, b, 10, 17, 0xffff5bb1)
  BV_MD5_STEP(BV_MD5_F, b, c, d, a, 11, 22, 0x895cd7be)
  BV_MD5_STEP(BV_MD5_F, a, b, c, d, 12, 7, 0x6b901122)
  BV_MD5_STEP(BV_MD5_F, d, a, b, c, 13, 12, 0xfd987193)
  BV_MD5_STEP(BV_MD5_F, c, d, a, b, 14, 17, 0xa679438e)
  BV_MD5_STEP(BV_MD5_F, b, c, d, a, 15, 22, 0x49b40821)

  BV_MD5_STEP(BV_MD5_G, a, b, c, d, 1, 5, 0xf61e2562)
  BV_MD5_STEP(BV_MD5_G, d, a, b, c, 6, 9, 0xc040b340)
  BV_MD5_STEP(BV_MD5_G, c, d, a, b, 11, 14, 0x265e5a51)
  BV_MD5_STEP(BV_MD5_G, b, c, d, a, 0, 20, 0xe9b6c7aa)
  BV_MD5_STEP(BV_MD5_G, a, b, c, d, 5, 5, 0xd62f105d)
  BV_MD5_STEP(BV_MD5_G, d, a, b, c, 10, 9, 0x02441453)
  BV_MD5_STEP(BV_MD5_G, c, d, a, b, 15, 14, 0xd8a1e681)
  BV_MD5_STEP(BV_MD5_G, b, c, d, a, 4, 20, 0xe7d3fbc8)
  BV_MD5_STEP(BV_MD5_G, a, b, c, d, 9, 5, 0x21e1cde6)
  BV_MD5_STEP(BV_MD5_G, d, a, b, c, 14, 9, 0xc33707d6)
  BV_MD5_STEP(BV_MD5_G, c, d, a, b, 3, 14, 0xf4d50d87)
  BV_MD5_STEP(BV_MD5_G, b, c, d, a, 8, 20, 0x455a14ed)
  BV_MD5_STEP(BV_MD5_G, a, b, c, d, 13, 5, 0xa9e3e905)
  BV_MD5_STEP(BV_MD5_G, d, a, b, c, 2, 9, 0xfcefa3f8)
  BV_MD5_STEP(BV_MD5_G, c, d, a, b, 7, 14, 0x676f02d9)
  BV_MD5_STEP(BV_MD5_G, b, c, d, a, 12, 20, 0x8d2a4c8a)

  BV_MD5_STEP(BV_MD5_H, a, b, c, d, 5, 4, 0xfffa3942)
  BV_MD5_STEP(BV_MD5_H, d, a, b, c, 8, 11, 0x8771f681)
  BV_MD5_STEP(BV_MD5_H, c, d, a, b, 11, 16, 0x6d9d6122)
  BV_MD5_STEP(BV_MD5_H, b, c, d, a, 14, 23, 0xfde5380c)
  BV_MD5_STEP(BV_MD5_H, a, b, c, d, 1, 4, 0xa4beea44)
  BV_MD5_STEP(BV_MD5_H, d, a, b, c, 4, 11, 0x4bdecfa9)
  BV_MD5_STEP(BV_MD5_H, c, d, a, b, 7, 16, 0xf6bb4b60)
  BV_MD5_STEP(BV_MD5_H, b, c, d, a, 10, 23, 0xbebfbc70)
  BV_MD5_STEP(BV_MD5_H, a, b, c, d, 13, 4, 0x289b7ec6)
  BV_MD5_STEP(BV_MD5_H, d, a, b, c, 0, 11, 0xeaa127fa)
  BV_MD5_STEP(BV_MD5_H, c, d, a, b, 3, 16, 0xd4ef3085)
  BV_MD5_STEP(BV_MD5_H, b, c, d, a, 6, 23, 0x04881d05)
  BV_MD5_STEP(BV_MD5_H, a, b, c, d, 9, 4, 0xd9d4d039)
  BV_MD5_STEP(BV_MD5_H, d, a, b, c, 12, 11, 0xe6db99e5)
  BV_MD5_STEP(BV_MD5_H, c, d, a, b, 15, 16, 0x1fa27cf8)
  BV_MD5_STEP(BV_MD5_H, b, c, d, a, 2, 23, 0xc4ac5665)

  BV_MD5_STEP(BV_MD5_I, a, b, c, d, 0, 6, 0xf4292244)
  BV_MD5_STEP(BV_MD5_I, d, a, b, c, 7, 10, 0x432aff97)
  BV_MD5_STEP(BV_MD5_I, c, d, a, b, 14, 15, 0xab9423a7)
  BV_MD5_STEP(BV_MD5_I, b, c, d, a, 5, 21, 0xfc93a039)
  BV_MD5_STEP(BV_MD5_I, a, b, c, d, 12, 6, 0x655b59c3)
  BV_MD5_STEP(BV_MD5_I, d, a, b, c, 3, 10, 0x8f0ccc92)
  BV_MD5_STEP(BV_MD5_I, c, d, a, b, 10, 15, 0xffeff47d)
  BV_MD5_STEP(BV_MD5_I, b, c, d, a, 1, 21, 0x85845dd1)
  BV_MD5_STEP(BV_MD5_I, a, b, c, d, 8, 6, 0x6fa87e4f)
  BV_MD5_STEP(BV_MD5_I, d, a, b, c, 15, 10, 0xfe2ce6e0)
  BV_MD5_STEP(BV_MD5_I, c, d, a, b, 6, 15, 0xa3014314)
  BV_MD5_STEP(BV_MD5_I, b, c, d, a, 13, 21, 0x4e0811a1)
  BV_MD5_STEP(BV_MD5_I, a, b, c, d, 4, 6, 0xf7537e82)
  BV_MD5_STEP(BV_MD5_I, d, a, b, c, 11, 10, 0xbd3af235)
  BV_MD5_STEP(BV_MD5_I, c, d, a, b, 2, 15, 0x2ad7d2bb)
  BV_MD5_STEP(BV_MD5_I, b, c, d, a, 9, 21, 0xeb86d391)

#undef BV_MD5_STEP
#undef BV_MD5_F
#undef BV_MD5_G
#undef BV_MD5_H
#undef BV_MD5_I

  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  // length_ still counts only the earlier bytes here, so its remainder is the number waiting in
  // buffer_ (after 70 bytes, 6).
  size_t used = static_cast<size_t>(length_ % 64);
  length_ += n;
  // A partly filled buffer is topped up first. With used 60 and n 10, 4 bytes complete the block,
  // it is transformed, and 6 go on to the loop.
  if (used > 0) {
    const size_t take = std::min(n, 64 - used);
    std::memcpy(buffer_ + used, p, take);
    p += take;
    n -= take;
    if (used + take < 64) return;
    Transform(buffer_);
  }
  // Full blocks are transformed straight from the input without copying; the remainder of fewer
  // than 64 bytes waits in buffer_.
  for (; n >= 64; p += 64, n -= 64)
    Transform(p);
  std::memcpy(buffer_, p, n);
}

Md5::Digest Md5::Finish() {
  // The bit count is taken first because the padding Update below increases length_.
  const std::uint64_t bits = length_ * 8;
  // Only the first byte is 0x80; the remaining 63 are zero.
  static constexpr unsigned char kPadding[64] = {0x80};
  const size_t used = static_cast<size_t>(length_ % 64);
  // Pads to 56 mod 64 so the 8-byte length ends a block: used 10 adds 46 bytes, and used 60 adds
  // 60 (120 - 60), since 56 - 60 would be negative.
  Update(std::string_view(reinterpret_cast<const char*>(kPadding),
                          used < 56 ? 56 - used : 120 - used));
  unsigned char tail[8];
  // The bit length goes in low byte first.
  for (int i = 0; i < 8; ++i)
    tail[i] = static_cast<unsigned char>(bits >> (8 * i));
  Update(std::string_view(reinterpret_cast<const char*>(tail), 8));
  Digest digest;
  for (int i = 0; i < 16; ++i)
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  Reset();
  return digest;
}

std::string Md5Hex(const Md5::Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    // High nibble first, lower-case digits.
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}

std::string Md5Hex(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return Md5Hex(md5.Finish());
}

std::string Md5FileHex(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from passing to child processes.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  Md5 md5;
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = read(fd.get(), block.data(), block.size());
    // An interrupted read is retried; any other read error yields an empty string rather than a
    // digest of part of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    if (got == 0) break;
    md5.Update(std::string_view(block.data(), static_cast<size_t>(got)));
  }
  return Md5Hex(md5.Finish());
}

UString md5(UStringView text, int len) {
  // A len above 32 returns all 32 digits, because substr stops at the end.
  if (len <= 0) return {};
  const std::string hex = Md5Hex(TextToUtf8(text));
  return AsciiToText(std::string_view(hex).substr(0, static_cast<size_t>(len)));
}

UString md5file(const std::filesystem::path& path, int len) {
  if (len <= 0) return {};
  const std::string hex = Md5FileHex(path);
  if (hex.empty()) return {};
  // Skips the first four digits: len 8 gives digits 5 through 12, and at most 28 digits are
  // available.
  return AsciiToText(std::string_view(hex).substr(4, static_cast<size_t>(len)));
}

}  // namespace bv
