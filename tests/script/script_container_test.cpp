#include "script/script_container.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/interpreter.h"
#include "text/gzip.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

class ScriptContainer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bv_container_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// The intermediate form of a script for a bare interpreter (no host functions).
UString FormOf(UStringView text) {
  script::Interpreter interpreter;
  interpreter.SetSource(text);
  std::u16string form;
  if (!interpreter.CompileToIntermediate(form))
    throw std::runtime_error(TextToUtf8(interpreter.ErrorMessage()));
  return form;
}

// The compiler CompileDir calls: the bare interpreter, its errors naming the source.
UString CompileBare(const fs::path& source, UStringView text) {
  try {
    return FormOf(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(source.string() + ":" + e.what());
  }
}

TEST_F(ScriptContainer, PlainFilesAreTrimmedWithoutByteOrderMark) {
  EXPECT_EQ(ReadScriptFile(Write("a.js", "\xEF\xBB\xBF\r\n  echo(1);\r\n\r\n")), u"echo(1);");
  EXPECT_EQ(ReadScriptFile(Write("gbk.js", "echo('\xd6\xd0');")), u"echo('\u4e2d');");
  EXPECT_EQ(ReadScriptFile(Write("z.js", gzencode("no tag here"))), u"no tag here");
  EXPECT_EQ(ReadScriptFile(dir_ / "missing.js"), u"");
}

TEST_F(ScriptContainer, EveryVersionRoundTrips) {
  const UString intermediate = FormOf(u"var s = \"\u4e2d\u6587 \U0001F600\";");
  for (int version : {1, 2, 3}) {
    UString content = BuildContainerText(intermediate, version, u"10:11:12.345");
    ASSERT_EQ(content.substr(0, 13), u"DOSCRIPTER" + AsciiToText(std::to_string(version)) + u".0");
    fs::path file = Write("v" + std::to_string(version) + ".dst", gzencode(TextToUtf8(content)));
    UString damage;
    EXPECT_EQ(ReadScriptFile(file, &damage), intermediate) << version;
    EXPECT_EQ(damage, u"") << version;
  }
  EXPECT_EQ(BuildContainerText(intermediate, 4, u""), u"");
  // Versions 1 and 2 key the same payload scheme differently; version 3 keys by the clock.
  EXPECT_NE(BuildContainerText(intermediate, 1, u"").substr(13, 32),
            BuildContainerText(intermediate, 2, u"").substr(13, 32));
  EXPECT_NE(BuildContainerText(intermediate, 3, u"10:11:12.345"),
            BuildContainerText(intermediate, 3, u"10:11:12.346"));
}

// Whatever the damage, the file gives no text to run and a message that names it.
TEST_F(ScriptContainer, DamagedContainersAreReportedNeverRun) {
  const UString form = FormOf(u"var a = 'some script text'; var b = a + a;");
  struct Case {
    const char* name;
    int version;
    std::function<void(UString&)> damageText;      // applied to the container's text
    std::function<void(std::string&)> damageGzip;  // applied to the file's bytes
  } cases[] = {
      {"key1", 1, [](UString& t) { t[20] = t[20] == u'a' ? u'b' : u'a'; }, nullptr},
      {"key2", 2, [](UString& t) { t[20] = t[20] == u'a' ? u'b' : u'a'; }, nullptr},
      {"key3", 3, [](UString& t) { t[20] = t[20] == u'a' ? u'b' : u'a'; }, nullptr},
      // The start unscrambles well; a character further on does not.
      {"payload1", 1, [](UString& t) { t[t.size() - 30] ^= 0x21; }, nullptr},
      {"payload3", 3, [](UString& t) { t.resize(t.size() - 8); }, nullptr},
      {"cut", 2, nullptr, [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
  };
  for (const Case& c : cases) {
    UString content = BuildContainerText(form, c.version, u"09:00:00.000");
    if (c.damageText) c.damageText(content);
    std::string bytes = gzencode(TextToUtf8(content));
    if (c.damageGzip) c.damageGzip(bytes);
    const fs::path file = Write(std::string(c.name) + ".dst", bytes);
    UString damage;
    EXPECT_EQ(ReadScriptFile(file, &damage), u"") << c.name;
    EXPECT_EQ(damage.rfind(u"Damaged script container \"" + Utf8ToText(file.string()) + u"\"", 0),
              0u)
        << c.name << ": " << TextToUtf8(damage);
  }
}

TEST_F(ScriptContainer, CompileDirBuildsTheTreeOnceAndRefusesItself) {
  Write("src/a.dst", "var a = 1;");
  Write("src/sub/b.dst", "var b = 2;");
  Write("src/UPPER.DST", "var c = 3;");
  Write("src/readme.txt", "not a script");
  const fs::path target = dir_ / "out";
  CompileDir(dir_ / "src", target, 3, CompileBare);
  ASSERT_TRUE(fs::exists(target / "a.dst"));
  EXPECT_FALSE(fs::exists(target / "readme.txt"));
  EXPECT_EQ(ReadScriptFile(target / "sub/b.dst"), FormOf(u"var b = 2;"));
  EXPECT_EQ(ReadScriptFile(target / "UPPER.DST"), FormOf(u"var c = 3;"));

  // A second run writes nothing: the targets are not older than their sources.
  const auto stamp = fs::last_write_time(target / "a.dst");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CompileDir(dir_ / "src", target, 3, CompileBare);
  EXPECT_EQ(fs::last_write_time(target / "a.dst"), stamp);

  EXPECT_THROW(CompileDir(dir_ / "src", dir_ / "src", 3, CompileBare), std::runtime_error);
  // A target folder inside the source tree is not compiled into itself.
  CompileDir(dir_ / "src", dir_ / "src/complie", 3, CompileBare);
  EXPECT_FALSE(fs::exists(dir_ / "src/complie/complie"));
  Write("src/c.dst", "var = ;");
  EXPECT_THROW(CompileDir(dir_ / "src", dir_ / "out2", 3, CompileBare), std::runtime_error);
}

TEST_F(ScriptContainer, AMissingSourceFolderIsNamed) {
  try {
    CompileDir(dir_ / "nothere", dir_ / "out", 3, CompileBare);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "no source folder to compile: " + (dir_ / "nothere").string());
  }
}

// A write that fails half-way (here: past the file-size limit) leaves no container behind that
// is newer than its source; the next run writes it whole.
TEST_F(ScriptContainer, AFailedWriteLeavesNoTruncatedContainer) {
  std::string source;
  for (int i = 0; i < 300; ++i)
    source += "var v" + std::to_string(i) + " = " + std::to_string(i * 7919 % 1009) + ";\n";
  Write("src/big.dst", source);
  const fs::path target = dir_ / "out";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    const rlimit limit{512, 512};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      CompileDir(dir_ / "src", target, 3, CompileBare);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // write errors are not compile errors
  ASSERT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::is_empty(target)) << "a truncated or partial file was left";

  CompileDir(dir_ / "src", target, 3, CompileBare);
  UString damage;
  EXPECT_EQ(ReadScriptFile(target / "big.dst", &damage), FormOf(Utf8ToText(source)));
  EXPECT_EQ(damage, u"");
}

}  // namespace
}  // namespace bv
