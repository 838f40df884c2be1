/*
 * Checks the base64 helpers. String encoding and decoding are tested against the RFC 4648 vectors,
 * and lenient decoding against malformed text. Stream encoding and decoding, which work in
 * 65,536-byte blocks, are tested from the stream's position. The last test covers helpers that
 * read or write files. Decoding never reports an error; it stops, skips or decodes garbage as the
 * cases show. The file fixture makes a fresh folder per test, named by process id and test name,
 * and deletes it afterwards.
 */
#include "text/base64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace bv {
namespace {

// RFC 4648, section 10.
TEST(Base64, StandardTestVectors) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64encode(c.bytes), c.text);
    EXPECT_EQ(base64decode(c.text), c.bytes);
  }
  std::string all;
  // Every byte value must survive a round trip. 0xFB 0xFF checks that the "+" and "/" characters
  // of the standard alphabet are used.
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  EXPECT_EQ(base64decode(base64encode(all)), all);
  EXPECT_EQ(base64encode("\xFB\xFF"), "+/8=");
}

TEST(Base64, DecodingMalformedTextNeverFails) {
  EXPECT_EQ(base64decode("YW"), "");         // partial group ignored
  EXPECT_EQ(base64decode("YWJjYQ"), "abc");  // trailing partial group ignored
  EXPECT_EQ(base64decode("YQ==YWJj"), "a");  // "=" stops decoding
  EXPECT_EQ(base64decode("YW=j"), "a");
  // A line break is not skipped: the group it lands in decodes to garbage.
  const std::string broken = base64decode("YWJj\nYWJj");
  EXPECT_EQ(broken.substr(0, 3), "abc");
  EXPECT_NE(broken.substr(3), "abc");
  // Characters outside the alphabet still count toward a group, so four of them give three bytes.
  EXPECT_EQ(base64decode("\xFF\xFF\xFF\xFF").size(), 3u);
}

TEST(Base64Stream, EncodesPaddedOrUnpaddedFromTheCurrentPosition) {
  std::istringstream a("a");
  std::ostringstream out;
  // The return value is the number of characters written. Unpadded, one byte gives two characters.
  EXPECT_EQ(Base64EncodeStream(a, out, false), 2);
  EXPECT_EQ(out.str(), "YQ");
  std::istringstream skipped("xxfoob");
  // Encoding starts at the current read position, so the first two bytes are left out.
  skipped.seekg(2);
  std::ostringstream padded;
  EXPECT_EQ(Base64EncodeStream(skipped, padded, true), 8);
  EXPECT_EQ(padded.str(), "Zm9vYg==");
  // Across a 65,536-byte block boundary the bit buffer carries on.
  std::string big(200001, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7);
  std::istringstream bigIn(big);
  std::ostringstream bigOut;
  Base64EncodeStream(bigIn, bigOut, true);
  EXPECT_EQ(bigOut.str(), base64encode(big));
}

TEST(Base64Stream, DecodesSkippingLineBreaksAndStopsBlockAtOtherCharacters) {
  auto decode = [](const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    const auto written = Base64DecodeStream(in, out);
    // The returned count must equal the bytes actually written.
    EXPECT_EQ(written, static_cast<std::int64_t>(out.str().size()));
    return out.str();
  };
  // CR and LF are skipped and missing padding is accepted. "=" ends decoding, and a space ends the
  // block, so "bar" after it is lost.
  EXPECT_EQ(decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(decode("YQ"), "a");
  EXPECT_EQ(decode("Zm9vYg==Zm9v"), "foob");
  EXPECT_EQ(decode("Zm9v YmFy"), "foo");
  // A bad character ends only its own block; the next block is decoded again.
  std::string text = base64encode(std::string(49152, 'x'));  // exactly 65,536 characters
  // The bad character at index 8 sits in the third group. The first two groups keep their six
  // bytes, the rest of the block is dropped, and the appended block adds three more: nine in all.
  text[8] = '*';  // after 48 bits, so no bits are left over
  text += "eHh4";
  const std::string decoded = decode(text);
  EXPECT_EQ(decoded, "xxxxxxxxx");
}

class Base64File : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("bv_base64_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Base64File, RoundTripsThroughFiles) {
  // The PNG signature with a NUL and 0xFF checks that binary bytes survive the file round trip.
  const std::string bytes("\x89PNG\r\n\x1A\n\0\xFF", 10);
  const auto path = dir_ / "picture.png";
  EXPECT_TRUE(base64decodeToFile(base64encode(bytes), path));
  EXPECT_EQ(base64encodefile(path), base64encode(bytes));
  // base64decodefile returns the number of bytes written with line breaks skipped, and -1 when the
  // file cannot be created. base64encodefile gives an empty string for a missing file, and
  // base64decodeToFile gives false for a missing folder.
  EXPECT_EQ(base64decodefile(dir_ / "other.bin", "Zm9v\r\nYmFy"), 6);
  EXPECT_EQ(base64encodefile(dir_ / "other.bin"), "Zm9vYmFy");
  EXPECT_EQ(base64encodefile(dir_ / "missing"), "");
  EXPECT_FALSE(base64decodeToFile("YQ==", dir_ / "no" / "such" / "dir"));
  EXPECT_EQ(base64decodefile(dir_ / "no" / "file", "YQ=="), -1);
}

}  // namespace
}  // namespace bv
