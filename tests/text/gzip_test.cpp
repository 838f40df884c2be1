/*
 * Checks the gzip helpers against the system's gzip and zcat tools: frames built by gzencode must
 * decode with gzip -dc, and files the tools write or that ship with the system must decode with
 * gzdecode to the same bytes. The Gzip fixture gives each test its own temporary directory. It
 * also records the output ceiling when it is constructed, so TearDown can restore it after a test
 * lowers it with SetGzipOutputLimit. ReadAll, WriteAll and RunCommand move raw bytes between
 * files, strings and shell commands.
 */
#include "text/gzip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "text/base64.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string,
// because the iterator range is empty.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next command reads them.
void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Output of a shell command (the system's gzip tools are the reference).
std::string RunCommand(const std::string& command) {
  // The pclose deleter closes the pipe on every return path; if popen fails the pointer is null,
  // the loop never runs and the output is empty. The command's exit status is not looked at.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[65536];
  size_t got;
  while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
    out.append(buffer, got);
  return out;
}

class Gzip : public testing::Test {
 protected:
  // The pid and the test name make the directory unique, so parallel runs and separate tests never
  // share files.
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("bv_gzip_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // Puts back the ceiling captured in limit_, so a lowered limit cannot leak into later tests.
    SetGzipOutputLimit(limit_);
  }
  fs::path dir_;
  // Initialized when the fixture is constructed, before SetUp and the test body run.
  std::size_t limit_ = GzipOutputLimit();
};

TEST_F(Gzip, EncodedFrameHasTheFixedHeaderAndGzipReadsIt) {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "line " + std::to_string(i) + " \xE4\xB8\xAD\n";
  // Empty input, one byte and a large multi-line text each go through the header check, the system
  // tool and gzdecode.
  for (const std::string& bytes : {std::string(), std::string("a"), text}) {
    const std::string frame = gzencode(bytes);
    // 18 bytes is the smallest a frame can be: a 10-byte header plus an 8-byte trailer.
    ASSERT_GE(frame.size(), 18u);
    EXPECT_EQ(frame.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\0", 10));
    WriteAll(dir_ / "frame.gz", frame);
    EXPECT_EQ(RunCommand("gzip -dc " + (dir_ / "frame.gz").string()), bytes);
    EXPECT_EQ(gzdecode(frame), bytes);
  }
  // The text repeats heavily, so a working compressor must shrink it below a quarter.
  EXPECT_LT(gzencode(text).size(), text.size() / 4);
  EXPECT_EQ(gzbase64decode(gzbase64encode(text)), text);
}

TEST_F(Gzip, DecodesWhatGzipWritesLikeZcat) {
  // Header fields (name, comment, extra, header CRC) and several members.
  const std::string bytes = "first member\n" + std::string(100000, 'z');
  WriteAll(dir_ / "named.txt", bytes);
  // -k keeps the input file and -N stores its name, so the header carries a name field that the
  // decoder must skip.
  RunCommand("gzip -9 -k -N " + (dir_ / "named.txt").string());
  EXPECT_EQ(gzdecode(ReadAll(dir_ / "named.txt.gz")), bytes);
  std::string withFields("\x1F\x8B\x08\x1E\0\0\0\0\0\x03", 10);  // FHCRC|FEXTRA|FNAME|FCOMMENT
  withFields += std::string("\x04\0abcd", 6) + "name" + '\0' + "comment" + '\0' + "hc";
  const std::string body = gzencode("payload");
  // Drops gzencode's own 10-byte header and keeps its compressed data and trailer. The two bytes
  // "hc" fill the header CRC slot, and decoding is still expected to succeed.
  withFields += body.substr(10);
  EXPECT_EQ(gzdecode(withFields), "payload");
  EXPECT_EQ(gzdecode(gzencode("one ") + gzencode("two")), "one two");
  // Eight zero bytes after a complete member are ignored, not read as a broken second member.
  EXPECT_EQ(gzdecode(gzencode("x") + std::string(8, '\0')), "x");  // trailing zeros ignored
}

TEST_F(Gzip, SystemGzFilesDecodeToWhatZcatGives) {
  int checked = 0;
  // Walks the installed documentation, skipping unreadable folders, and stops after 25 .gz files
  // so the run stays short.
  for (const auto& entry : fs::recursive_directory_iterator(
           "/usr/share/doc", fs::directory_options::skip_permission_denied)) {
    if (checked == 25) break;
    if (!entry.is_regular_file() || entry.path().extension() != ".gz") continue;
    const std::string expected = RunCommand("zcat '" + entry.path().string() + "'");
    EXPECT_EQ(gzdecode(ReadAll(entry.path())), expected) << entry.path();
    ++checked;
  }
  const fs::path charmap = "/usr/share/i18n/charmaps/GBK.gz";
  EXPECT_EQ(gzdecode(ReadAll(charmap)), RunCommand("zcat " + charmap.string()));
  // Fails if no .gz file was found, so the loop above cannot pass without checking anything.
  EXPECT_GT(checked, 0);
}

TEST_F(Gzip, BadFramesRaiseAndNeverCrash) {
  const std::string frame = gzencode(std::string(5000, 'q') + "tail");
  std::string badCrc = frame;
  // The trailer's last 8 bytes hold the CRC and then the length, so size - 6 lies inside the CRC.
  badCrc[badCrc.size() - 6] ^= 1;
  std::string badData = frame;
  // Byte 12 lies just past the 10-byte header, inside the compressed data.
  badData[12] ^= 0x55;
  const std::string cases[] = {
      "",
      "plain text",
      std::string("\x1F\x8B\x08", 3),
      std::string("\x1F\x8B\x08\x20\0\0\0\0\0\0", 10) + frame.substr(10),  // reserved flag
      std::string("\x1F\x8B\x07\0\0\0\0\0\0\0", 10) + frame.substr(10),    // not deflate
      frame.substr(0, frame.size() - 1),                                   // truncated trailer
      frame.substr(0, frame.size() / 2),                                   // truncated data
      badCrc,
      badData,
  };
  for (const std::string& bytes : cases)
    EXPECT_THROW(gzdecode(bytes), EDecompressionError) << bytes.size();
  std::string out = "stale";
  // out is set to "stale" first so the check below shows that Gunzip empties it even when the
  // input is not gzip.
  EXPECT_EQ(Gunzip("plain", out), GunzipStatus::kNotGzip);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Gunzip(badCrc, out), GunzipStatus::kCorrupt);
}

TEST_F(Gzip, DecompressionStopsAtTheCeiling) {
  // 64 MiB of zeros compress to about 64 KiB: with a 1 MiB ceiling it is refused.
  const std::string bomb = gzencode(std::string(std::size_t{64} << 20, '\0'));
  ASSERT_LT(bomb.size(), 100000u);
  SetGzipOutputLimit(std::size_t{1} << 20);
  std::string out;
  EXPECT_EQ(Gunzip(bomb, out), GunzipStatus::kTooLarge);
  EXPECT_LE(out.size(), std::size_t{1} << 20);
  EXPECT_THROW(gzdecode(bomb), EDecompressionError);
  // Output of exactly 1 << 20 bytes still decodes, so reaching the ceiling itself is allowed.
  EXPECT_EQ(gzdecode(gzencode(std::string(1 << 20, 'k'))).size(), std::size_t{1} << 20);
  WriteAll(dir_ / "bomb.gz", bomb);
  // Reading a file whose output passes the ceiling gives an empty text instead of throwing.
  EXPECT_EQ(gzreadfile(dir_ / "bomb.gz"), u"");
}

TEST_F(Gzip, SaveAndReadFiles) {
  const fs::path path = dir_ / "cache.dat";
  EXPECT_TRUE(gzsavefile(path, u"第一章\r\nabc"));
  EXPECT_EQ(RunCommand("gzip -dc < " + path.string()),
            "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\r\nabc");
  EXPECT_EQ(gzreadfile(path), u"第一章\r\nabc");
  WriteAll(dir_ / "plain.txt", "plain \xE4\xB8\xAD");
  EXPECT_EQ(gzreadfile(dir_ / "plain.txt"), u"plain 中");
  EXPECT_EQ(gzreadfile(dir_ / "missing"), u"");
  // The parent directories do not exist, so saving fails and returns false.
  EXPECT_FALSE(gzsavefile(dir_ / "no" / "dir" / "x.gz", u"x"));
  const std::string binary("bytes\0here", 10);
  EXPECT_TRUE(gzbase64decodeToFile(gzbase64encode(binary), dir_ / "out.bin"));
  EXPECT_EQ(ReadAll(dir_ / "out.bin"), binary);
  // Valid base64 around data that is not gzip must fail without leaving a partial file behind.
  EXPECT_FALSE(gzbase64decodeToFile(base64encode("not gzip"), dir_ / "out2.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "out2.bin"));
}

}  // namespace
}  // namespace bv
