/*
 * Checks the MD5 helpers in four ways: hex digests against the RFC test suite, incremental
 * `Md5::Update` calls against one-shot results, length-cut digests of text hashed as UTF-8, and
 * file digests. The `md5file` result drops the first four hex digits, so a full 32-digit digest
 * comes back as 28 digits.
 */
#include "text/md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace bv {
namespace {

// Appends `part` `times` times; a count of zero or less gives an empty string.
std::string Repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += part;
  return out;
}

// RFC 1321, appendix A.5.
TEST(Md5, StandardTestSuite) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Md5Hex(c.bytes), c.digest) << c.bytes;
}

// MD5 works on 64-byte blocks and pads once 56 bytes are used, so these steps feed chunks that end
// just before, on and just after those edges; the last `substr` is clamped to what remains.
TEST(Md5, IncrementalUpdatesMatchOneShotAcrossBlockBoundaries) {
  std::string data(1000, '\0');
  // Multiplying by 31 and adding 7, cut to a char, gives bytes that vary and include values above
  // 127.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 31 + 7);
  for (size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u}) {
    Md5 md5;
    for (size_t at = 0; at < data.size(); at += step)
      md5.Update(std::string_view(data).substr(at, step));
    EXPECT_EQ(Md5Hex(md5.Finish()), Md5Hex(data)) << step;
  }
}

TEST(Md5, TextDigestsCutToLengthAndHashUtf8) {
  EXPECT_EQ(md5(u"abc"), u"900150983cd24fb0d6963f7d28e17f72");
  // The length argument keeps that many leading hex digits; 40 is more than 32, so it gives the
  // whole digest, and 0 gives empty text.
  EXPECT_EQ(md5(u"abc", 16), u"900150983cd24fb0");
  EXPECT_EQ(md5(u"abc", 40), u"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5(u"abc", 0), u"");
  // Texts beyond ASCII hash as their UTF-8 bytes, so texts of equal length no longer collide.
  EXPECT_EQ(md5(u"中文"), AsciiToText(Md5Hex("\xE4\xB8\xAD\xE6\x96\x87")));
  EXPECT_NE(md5(u"中文"), md5(u"英文"));
  EXPECT_NE(md5(u"中文"), md5(u"??"));
}

TEST(Md5, FileDigestSkipsTheFirstFourDigits) {
  // The process id in the name keeps test runs in parallel processes off each other's file.
  const auto path =
      std::filesystem::temp_directory_path() / ("bv_md5_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(path, std::ios::binary) << "abc";
  EXPECT_EQ(md5file(path, 8), u"50983cd2");
  EXPECT_EQ(md5file(path), u"50983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5FileHex(path), "900150983cd24fb0d6963f7d28e17f72");
  std::filesystem::remove(path);
  // Once the file is gone, both file digests come back empty.
  EXPECT_EQ(md5file(path), u"");
  EXPECT_EQ(Md5FileHex(path), "");
}

}  // namespace
}  // namespace bv
