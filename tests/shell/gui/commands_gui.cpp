// The page commands in the real program: a bv: page starts an app script with run and gets its
// output and its end through the page functions the script's variables name; call texts run in
// other pages; the small value commands answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "browser/jscript_array.h"
#include "program_fixture.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ReadText;

class CommandsGui : public testing::ProgramFixture {
 protected:
  CommandsGui() : ProgramFixture("bv-gui-commands-") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    const fs::path data = BV_GUI_DATA_DIR;
    fs::copy_file(data / "commands.htm", home_ / "system/view/commands.htm");
    fs::create_directories(home_ / "app/demo/source");
    fs::create_directories(home_ / "view");
    for (const char* script : {"report.dst", "wait.dst", "many.dst"})
      fs::copy_file(data / "demo" / script, home_ / "app/demo/source" / script);
    fs::create_directories(home_ / "data");
    std::ofstream(home_ / "view/piece.css") << "#slot { color: rgb(1, 2, 3); }";
    std::ofstream(home_ / "view/piece.htm") << "<b>从文件</b>";
    std::ofstream(home_ / "view/piece.js") << "window.pieceRan = true;";
    std::ofstream(home_ / "view/piece2.js") << "window.piece2Ran = true;";
    std::ofstream(home_ / "data/rows.sql")
        << "insert into t values (1, 'one');\n insert into t values (2, '<b>two</b>');\n"
           "insert into t values (3, 'a;b') ;  \n";
  }
};

PageValue Property(const PageValue& object, const char16_t* name) {
  return TJScriptArray(object).ReadProperty(name);
}

TEST_F(CommandsGui, ScriptStartedByAPageReportsToItAndCallTextsReachPages) {
  testing::RunningProgram program(Brivet(
      {"--page", "bv:/system/view/commands.htm", "--eval-on-load", "return window.start()"}));
  ASSERT_TRUE(program.Started());
  const std::optional<std::string> line = program.WaitForLine("eval: ", 60s);
  ASSERT_TRUE(line) << "no answer from the page";
  const PageValue got = PageValue::FromJson(*line);
  Screenshot("commands");

  // run answers the thread's handle; the script's lines reach _echo with that handle, a line
  // starting with "#" only the debug log; the end reaches _runover with success and _return.
  const std::string handle = TextToUtf8(Property(got, u"handle").AsText());
  ASSERT_GT(std::stoi(handle), 0) << *line;
  EXPECT_EQ(Property(got, u"echo").Json(), "[[\"" + handle + "\",\"hello page\"],[\"" + handle +
                                               "\",\"shared for every script\"]]")
      << *line;
  EXPECT_EQ(Property(got, u"over").Json(), "[[\"" + handle + "\",\"true\",\"r1\",\"_\",\"r3\"]]");
  const std::string debugLog = ReadText(home_ / "debug.log");
  EXPECT_NE(debugLog.find("]$$" + handle + "_demo_report$$ only in the debug log\r\n"),
            std::string::npos)
      << debugLog;
  // With the debug level at 1 the other lines are logged too.
  EXPECT_NE(debugLog.find("$$ hello page\r\n"), std::string::npos) << debugLog;
  EXPECT_EQ(Property(got, u"threadAfterEnd").AsText(), u"0");
  EXPECT_EQ(Property(got, u"waiterFound").AsText(), u"true");
  const std::string stopped = Property(got, u"stopped").Json();
  EXPECT_TRUE(stopped.starts_with("[\"")) << stopped;
  EXPECT_TRUE(stopped.ends_with("\",\"false\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\"]"))
      << stopped;
  EXPECT_TRUE(Property(got, u"many").IsNull()) << *line;

  // A single call gets its parsed arguments (the empty last one as "_"); two statements run as
  // a script.
  EXPECT_EQ(Property(got, u"calls").Json(), "[[\"1\",\"a,b\",\"c'd\",\"_\"],[\"x\"],[\"y\"]]");

  // Databases: rows fill the template (values as they are: the page escapes them), a file of
  // statements runs piece by piece, the page function gets the same text.
  const PageValue db = Property(got, u"db");
  const std::string rows =
      "<li id=\"1\">one #NOPE#</li><li id=\"2\"><b>two</b> #NOPE#</li>"
      "<li id=\"3\">a;b #NOPE#</li>";
  EXPECT_EQ(TextToUtf8(Property(db, u"rows").AsText()), rows) << *line;
  EXPECT_EQ(TextToUtf8(Property(got, u"rowsCalled").AsText()), rows);
  EXPECT_EQ(Property(db, u"same").AsText(), u"true");
  EXPECT_EQ(Property(db, u"none").AsText(), u"");
  EXPECT_EQ(Property(db, u"bad").AsText(), u"");
  EXPECT_EQ(Property(db, u"exists").Json(), "[true,false,false]");
  EXPECT_EQ(Property(db, u"count").Json(), "[2,3,0]");
  EXPECT_EQ(Property(db, u"closed").Json(), "[true,\"\"]");

  // Files: save (replace, append, UTF-16), readfile, getDirs, cfg, load.
  const PageValue files = Property(got, u"files");
  auto file = [&](const char16_t* name) { return Property(files, name); };
  EXPECT_EQ(file(u"saved").AsText(), u"true");
  EXPECT_EQ(file(u"read").AsText(), u"中文 one two");
  EXPECT_EQ(ReadText(home_ / "data/out/u.txt"), std::string("\xFF\xFEw\0i\0d\0e\0", 10));
  EXPECT_EQ(file(u"wide").Json(), "[\"wide\",\"wide\"]");
  EXPECT_EQ(file(u"missing").AsText(), u"undefined");
  EXPECT_EQ(file(u"dirs").Json(), "[\"out\"]");
  EXPECT_EQ(file(u"cfg").Json(), "[\"first\",\"first\",\"default\"]");
  EXPECT_EQ(file(u"eval").AsText(), u"for every script");
  EXPECT_EQ(file(u"loaded").Json(), "[[\"js\",true,\"piece.js\"]]");
  EXPECT_EQ(file(u"slot").AsText(), u"从文件");
  EXPECT_EQ(file(u"color").AsText(), u"rgb(1, 2, 3)");
  EXPECT_EQ(file(u"scripts").Json(), "[false,true]");

  const PageValue values = Property(got, u"values");
  auto value = [&](const char16_t* name) { return Property(values, name); };
  EXPECT_TRUE(
      std::regex_match(TextToUtf8(value(u"guid").AsText()),
                       std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(value(u"gmdateNow").AsText(), u"刚刚");
  EXPECT_EQ(value(u"gmdateEmpty").AsText(), u"");
  EXPECT_EQ(value(u"gmdateBad").AsText(), u"unknown time");
  EXPECT_EQ(value(u"path").AsText(), Utf8ToText((fs::canonical(home_) / "x/y.htm").string()));
  EXPECT_EQ(value(u"domain").AsText(), u"example.com");
  EXPECT_EQ(value(u"fileexists").Json(), "[true,false]");
  EXPECT_EQ(value(u"threadNameOneArg").AsText(), u"undefined");
  EXPECT_EQ(value(u"unknownThread").AsText(), u"0");
  EXPECT_EQ(value(u"debug").Json(), "[0,null,1]");
  EXPECT_EQ(program.Stop(), 0);
}

}  // namespace
}  // namespace bv
