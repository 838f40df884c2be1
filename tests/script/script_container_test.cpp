#include "script/script_container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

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

// Stands in for the interpreter: the "intermediate form" is the text behind a marker, and a
// source containing "error" fails as a compile error would.
UString FakeCompile(const fs::path& source, UStringView text) {
  if (text.find(u"error") != UStringView::npos)
    throw std::runtime_error(source.string() + ":syntax error-1:1");
  return u"<?xml version=\"1.0\"?><s>" + UString(text) + u"</s>";
}

TEST_F(ScriptContainer, PlainFilesAreTrimmedWithoutByteOrderMark) {
  EXPECT_EQ(ReadScriptFile(Write("a.js", "\xEF\xBB\xBF\r\n  echo(1);\r\n\r\n")), u"echo(1);");
  EXPECT_EQ(ReadScriptFile(Write("gbk.js", "echo('\xd6\xd0');")), u"echo('\u4e2d');");
  EXPECT_EQ(ReadScriptFile(Write("z.js", gzencode("no tag here"))), u"no tag here");
  EXPECT_EQ(ReadScriptFile(dir_ / "missing.js"), u"");
}

TEST_F(ScriptContainer, EveryVersionRoundTrips) {
  const UString intermediate = u"<?xml version=\"1.0\"?><s>echo(\"\u4e2d\u6587 \U0001F600\");</s>";
  for (int version : {1, 2, 3}) {
    UString content = BuildContainerText(intermediate, version, u"10:11:12.345");
    ASSERT_EQ(content.substr(0, 13), u"DOSCRIPTER" + AsciiToText(std::to_string(version)) + u".0");
    fs::path file = Write("v" + std::to_string(version) + ".dst", gzencode(TextToUtf8(content)));
    EXPECT_EQ(ReadScriptFile(file), intermediate) << version;
  }
  EXPECT_EQ(BuildContainerText(intermediate, 4, u""), u"");
  // Versions 1 and 2 key the same payload scheme differently; version 3 keys by the clock.
  EXPECT_NE(BuildContainerText(intermediate, 1, u"").substr(13, 32),
            BuildContainerText(intermediate, 2, u"").substr(13, 32));
  EXPECT_NE(BuildContainerText(intermediate, 3, u"10:11:12.345"),
            BuildContainerText(intermediate, 3, u"10:11:12.346"));
}

TEST_F(ScriptContainer, DamagedContainersGiveTextThatIsNoIntermediateForm) {
  UString content = BuildContainerText(u"<?xml?><s>x</s>", 3, u"1");
  content[20] = content[20] == u'a' ? u'b' : u'a';  // damage the key
  UString damaged = ReadScriptFile(Write("bad.dst", gzencode(TextToUtf8(content))));
  EXPECT_NE(damaged.rfind(u"<?xml", 0), 0u);
  std::string truncated = gzencode(TextToUtf8(BuildContainerText(u"<?xml?>", 2, u"")));
  truncated.resize(truncated.size() / 2);
  EXPECT_NE(ReadScriptFile(Write("cut.dst", truncated)).rfind(u"<?xml", 0), 0u);
}

TEST_F(ScriptContainer, CompileDirBuildsTheTreeOnceAndRefusesItself) {
  Write("src/a.dst", "echo(1);");
  Write("src/sub/b.dst", "echo(2);");
  Write("src/readme.txt", "not a script");
  const fs::path target = dir_ / "out";
  CompileDir(dir_ / "src", target, 3, FakeCompile);
  ASSERT_TRUE(fs::exists(target / "a.dst"));
  EXPECT_FALSE(fs::exists(target / "readme.txt"));
  EXPECT_EQ(ReadScriptFile(target / "sub/b.dst"), u"<?xml version=\"1.0\"?><s>echo(2);</s>");

  // A second run writes nothing: the targets are not older than their sources.
  const auto stamp = fs::last_write_time(target / "a.dst");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CompileDir(dir_ / "src", target, 3, FakeCompile);
  EXPECT_EQ(fs::last_write_time(target / "a.dst"), stamp);

  EXPECT_THROW(CompileDir(dir_ / "src", dir_ / "src", 3, FakeCompile), std::runtime_error);
  // A target folder inside the source tree is not compiled into itself.
  CompileDir(dir_ / "src", dir_ / "src/complie", 3, FakeCompile);
  EXPECT_FALSE(fs::exists(dir_ / "src/complie/complie"));
  Write("src/c.dst", "error here");
  EXPECT_THROW(CompileDir(dir_ / "src", dir_ / "out2", 3, FakeCompile), std::runtime_error);
}

}  // namespace
}  // namespace bv
