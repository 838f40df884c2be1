/*
 * Tests the script file functions by running small JavaScript programs against files in a private
 * temporary folder. The fixture makes that folder for each test, and its helpers write and read
 * raw bytes there. RunIn puts the folder's path in a script variable `dir`, so each script reaches
 * only its own files. Each test compares the script's echo lines with the expected text, then
 * reads the files back from C++ to check the bytes that reached the disk.
 */
#include "script/file_functions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_harness.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using testing::RunJs;
using Lines = std::vector<UString>;

class FileFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("bv_files_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  UString Path(const std::string& name) const { return Utf8ToText((dir_ / name).string()); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A script with `dir` set to the test folder (with a final "/").
  testing::RunOutcome RunIn(UStringView code) const {
    // Path("") ends in a separator, so scripts can write dir + 'name'.
    return RunJs(u"var dir = '" + Path("") + u"';\r\n" + UString(code));
  }
  fs::path dir_;
};

TEST_F(FileFunctions, ModesOpenCreateAndPosition) {
  Write("old.txt", "0123456789");
  // Traced: fopen returns 0 for a missing file with 'r+' or the default mode, for the unknown mode
  // 'rw', and for a folder. 'A' creates the missing sub/deeper folders and fwrite returns 2 bytes.
  // On a read handle, fwrite gives 0, fseek(r, 8) leaves "89", and fseek(r, -1) gives 0. After
  // fclose, reads give empty text. 'w+' truncates, so writing 'L' at offset 3 gives "helLo", and
  // 'a+' then appends '!'.
  auto run = RunIn(
      uR"(
    echo(fopen(dir + 'missing.txt', 'r+') + '|' + fopen(dir + 'missing.txt') + '|' +
         fopen(dir + 'old.txt', 'rw') + '|' + fopen(dir, 'r'));
    var a = fopen(dir + 'sub/deeper/new.txt', 'A');
    echo((a > 0) + '|' + fwrite(a, 'ab') + '|' + feof(a)); fclose(a);
    var r = fopen(dir + 'old.txt', 'r');
    echo(fwrite(r, 'x') + '|' + fread(r, 3) + '|' + fseek(r, 8) + '|' + fread(r) + '|' + feof(r) +
         '|' + fseek(r, -1));
    fclose(r); echo(fread(r) + '|' + feof(r) + '|' + fseek(r, 0));
    var w = fopen(dir + 'old.txt', 'w+');
    fwrite(w, 'hello'); fseek(w, 1); echo(fread(w, 2)); fwrite(w, 'L'); fclose(w);
    var p = fopen(dir + 'old.txt', 'a+'); fwrite(p, '!'); fseek(p, 0); echo(fread(p)); fclose(p);
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"0|0|0|0", u"True|2|True", u"0|012|1|89|True|0", u"|False|0", u"el",
                               u"helLo!"}));
  EXPECT_EQ(Read("sub/deeper/new.txt"), "ab");
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(FileFunctions, LinesBytesAndCharacters) {
  // The lines end in CRLF, CR, LF and nothing, so each ending is checked once.
  Write("lines.txt", "one\r\ntwo\rthree\nlast");
  Write("bytes.bin", std::string("\xe4\xb8\xad\xff", 4));
  // After the last line, fgets gives an empty string. At the end of the file, fgetc gives a single
  // #0 character rather than an empty string. fread of three bytes gives one character, but fgets
  // over the same four bytes has length 4. fwrite returns the 3 bytes written in the system code
  // page.
  auto run = RunIn(
      uR"(
    var f = fopen(dir + 'lines.txt', 'r'); var s = '';
    while (!feof(f)) s = s + '[' + fgets(f) + ']';
    echo(s + '[' + fgets(f) + ']');
    var b = fopen(dir + 'bytes.bin', 'r');
    var c = fgetc(b); echo(c.length + '|' + (c == ''#228)); fseek(b, 3);
    echo((fgetc(b) == ''#255) + '|' + (fgetc(b) == ''#0) + '|' + fgetc(b).length);
    fseek(b, 0); echo(fread(b, 3));
    fseek(b, 0); echo(fgets(b).length);
    var w = fopen(dir + 'gbk.txt', 'w'); echo(fwrite(w, '中a'));
  )");
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"[one][two][three][last][]", u"1|True", u"True|True|1", u"\u4e2d",
                               u"4", u"3"}));
  EXPECT_EQ(Read("gbk.txt"),
            "\xd6\xd0"
            "a");  // the system code page (936)
}

}  // namespace
}  // namespace bv
