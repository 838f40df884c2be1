/*
 * Tests the script runner end to end, mostly through the harness that drives it on a headless
 * user-interface loop. It covers template output, start parameters, error texts naming the runner,
 * child runners from runthread with their callbacks and stops, includes and units, the cache of
 * intermediate forms, and grammar chosen by extension. Tests touching the application path or the
 * cache set both first, because both outlive a single test.
 */
#include "script/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/convert.h"
#include "platform/ui_thread.h"
#include "run_harness.h"
#include "script/script_cache.h"
#include "text/app_path.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

using testing::RunOutcome;
using testing::RunScript;
using testing::RunToEnd;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bv_runner_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetAppPath(u"");
    fs::remove_all(dir_);
  }
  fs::path Write(const std::string& name, const std::string& text) {
    // Binary mode keeps \r\n as written, and the temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST(Runner, TemplatesBufferTheirOutput) {
  // Params pair names with values, so x is -X-. The template's <?=x;?> and plain echoes append to
  // the page, giving a-X-b1True, while echo with true as its second argument goes out as a
  // message.
  RunOutcome o = RunScript(u"a<?=x;?>b<? echo(1); echo(true); echo('now', true); ?>",
                           {script::Value(u"x"), script::Value(u"-X-")});
  EXPECT_EQ(o.html, u"a-X-b1True");
  EXPECT_EQ(o.output, std::vector<UString>{u"now"});
  EXPECT_TRUE(o.errors.empty());
}

TEST(Runner, StartParametersBecomeVariablesAndRequestEntries) {
  auto runner = TDoScript::Create(u"#language js\r\necho(_x + '/' + n + '/' + _ThreadName);");
  runner->ThreadName = UString(u"t");
  // The -#|#- of the value reads as |. The leading underscore is kept for the variable but dropped
  // for the request entry, and the integer 5 becomes text.
  runner->Params = {script::Value(u"_x"), script::Value(u"a-#|#-b"), script::Value(u"n"),
                    script::Value(int32_t{5})};
  RunOutcome o = RunToEnd(runner);
  EXPECT_EQ(o.output, std::vector<UString>{u"a|b/5/t"});
  EXPECT_EQ(runner->Request().Items(u"x"), u"a|b");
  EXPECT_EQ(runner->Request().Items(u"n"), u"5");
}

TEST(Runner, ErrorMessagesNameTheRunner) {
  struct Case {
    const char16_t* source;
    const char16_t* expected;
  } cases[] = {
      {u"#language js\r\nvar y = ;",
       u"MainProc:Expression expected but ';' found, \u5728\u7b2c 2 \u884c,\u7b2c 9 "
       u"\u4e2a\u5b57\u7b26"},
      {u"#language js\r\nvar a = 1;\r\nthrow 'boom';",
       u"MainThread:Runtime error(boom), \u5728\u7b2c 3 \u884c,\u7b2c 1 \u4e2a\u5b57\u7b26"},
      {u"#language js\r\nrunthread(\"#language js\\r\\nvar q = ;\", \"kid\"); waitthread();",
       u"kid:Expression expected but ';' found, \u5728\u7b2c 2 \u884c,\u7b2c 9 "
       u"\u4e2a\u5b57\u7b26"},
      {u"#language js\r\nrunthread(\"#language js\\r\\nthrow 'x';\"); waitthread();",
       u"AnonymousThread:Runtime error(x), \u5728\u7b2c 2 \u884c,\u7b2c 1 \u4e2a\u5b57\u7b26"},
  };
  for (const auto& c : cases) {
    RunOutcome o = RunScript(c.source);
    ASSERT_EQ(o.errors.size(), 1u) << TextToUtf8(c.source);
    EXPECT_EQ(o.errors[0], c.expected);
  }
}

// Each callback adds one letter to log, and six children (c0, c1 to c4 and the second c0) each
// start and end, so the count is 6 × 2 = 12.
TEST(Runner, ChildrenCallBackIntoTheParentsThread) {
  RunOutcome o = RunScript(
      u"#language js\r\n"
      u"var log = '';\r\n"
      u"function onStart(id) { log = log + 's'; }\r\n"
      u"function onOver(id) { log = log + 'o'; }\r\n"
      u"runthread(\"#language js\\r\\nsleep(100);\", 'c0', 'onStart', 'onOver');\r\n"
      u"for (var i = 1; i < 5; i++) runthread(\"#language js\\r\\nsleep(5);\", 'c' + i, "
      u"'onStart', 'onOver');\r\n"
      // Takes c0's entry; the slower child it replaced is still waited for.
      u"runthread(\"#language js\\r\\n\", 'c0', 'onStart', 'onOver');\r\n"
      u"waitthread('unknown');\r\n"
      u"waitthread();\r\n"
      u"echo(log.length);");
  // Every child called back at its start and end, the replaced one too; waitthread returned
  // after the calls ran.
  EXPECT_EQ(o.output, std::vector<UString>{u"12"});
}

// Keeps every child (and grandchild) the parent makes, so a test can wait for each.
void RecordChildren(TDoScript& parent, std::vector<std::shared_ptr<TDoScript>>& made,
                    std::mutex& mutex) {
  // Forwards to TDoScript::Create, with onOver before onStart, and records the result. made and
  // mutex are held by reference, so they must outlive every runner.
  parent.OnCreateThread = [&made, &mutex](UStringView pathOrText, UStringView name,
                                          const std::shared_ptr<TDoScript>& owner,
                                          UStringView onOver, UStringView onStart) {
    auto child = TDoScript::Create(pathOrText, owner, onOver, onStart, name);
    std::lock_guard lock(mutex);
    made.push_back(child);
    return child;
  };
}

TEST(Runner, StopIsDepthFirstAndStoppedParentsAreNotCalled) {
  std::mutex mutex;
  std::vector<std::shared_ptr<TDoScript>> made;  // every child and grandchild
  // The parent spins with sleep, while its child starts a grandchild and both children spin
  // without sleeping, so only a stop can end them.
  auto parent = TDoScript::Create(
      u"#language js\r\n"
      u"function onOver(id) { echo('over'); }\r\n"
      u"runthread(\"#language js\\r\\nrunthread('#language js\\\\r\\\\nwhile (true) {}', "
      u"'grandchild'); while (true) {}\", 'child', '', 'onOver');\r\n"
      u"while (true) { sleep(1); }");
  RecordChildren(*parent, made, mutex);
  // The stop comes once the grandchild runs.
  std::thread stopper;
  RunOutcome o = RunToEnd(
      parent,
      [&](TDoScript& runner) {
        // Polls up to 500 × 10 ms for the second recorded runner, the grandchild, to start, then
        // waits 50 ms and stops the parent. After 5 s without it, the stop comes anyway.
        stopper = std::thread([&] {
          for (int i = 0; i < 500; ++i) {
            {
              std::lock_guard lock(mutex);
              if (made.size() == 2 && made[1]->Started()) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          runner.StopRunner();
        });
      },
      20000);
  // The stopper's lambda refers to this frame, so it is joined before anything is checked.
  stopper.join();
  for (const auto& text : o.output)
    EXPECT_NE(text, u"over");
  ASSERT_TRUE(parent->Ended());
  std::lock_guard lock(mutex);
  ASSERT_EQ(made.size(), 2u);
  for (const auto& runner : made) {
    EXPECT_TRUE(runner->WaitEnded(10000)) << TextToUtf8(runner->ThreadName) << " still runs";
  }
}

// The second runthread named c takes the looping child's entry, and the parent's stop() must still
// reach the replaced child.
TEST(Runner, StoppingTheParentStopsAChildWhoseNameWasTaken) {
  std::mutex mutex;
  std::vector<std::shared_ptr<TDoScript>> made;
  auto parent = TDoScript::Create(
      u"#language js\r\n"
      u"runthread(\"#language js\\r\\nwhile (true) {}\", 'c');\r\n"
      u"runthread(\"#language js\\r\\n\", 'c');\r\n"
      u"stop();");
  RecordChildren(*parent, made, mutex);
  RunToEnd(parent, nullptr, 20000);
  ASSERT_TRUE(parent->Ended());
  std::lock_guard lock(mutex);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0]->WaitEnded(10000)) << "the replaced child still runs";
  EXPECT_TRUE(made[1]->WaitEnded(10000));  // no runner thread may outlive the test
}

// A child made without starting it lives until it is started (here through a host function
// standing in for the object's Start) or its parent ends; waitthread does not wait for it.
script::Value StartChild(script::HostCall& call, TDoScript& parent) {
  // Unstarted children are found by name too, and an unknown name gives false.
  std::shared_ptr<TDoScript> child = parent.FindChild(script::ToText(call.Arg(0)));
  if (!child) return script::Value(false);
  child->StartRunner();
  return script::Value(true);
}

// The fifth runthread argument false makes kid and idle without starting them. Only kid is
// started, so idle never echoes and waitthread('idle') does not wait for it.
TEST(Runner, UnstartedChildrenStayAliveUntilStarted) {
  auto parent = TDoScript::Create(
      u"#language js\r\n"
      u"runthread(\"#language js\\r\\necho('kid ran');\", 'kid', '', '', false);\r\n"
      u"runthread(\"#language js\\r\\necho('never');\", 'idle', '', '', false);\r\n"
      u"sleep(50);\r\n"
      u"echo(startchild('kid'));\r\n"
      u"waitthread('kid'); waitthread('idle'); waitthread();\r\n"
      u"echo('done');");
  // A raw pointer, because capturing parent itself would make the runner hold a reference to
  // itself through its own hook.
  TDoScript* raw = parent.get();
  parent->OnRegister = [raw](TDoScript&, script::Interpreter& in) {
    static constexpr script::FunctionRow<TDoScript> kStartChild[] = {
        {u"function startchild(name:string):boolean;", StartChild}};
    in.AddFunctions(kStartChild, *raw);
  };
  RunOutcome o = RunToEnd(parent, nullptr, 20000);
  ASSERT_TRUE(parent->Ended());
  EXPECT_EQ(o.output, (std::vector<UString>{u"True", u"kid ran", u"done"}));
  EXPECT_TRUE(o.errors.empty());
}

TEST(Runner, SleepStopAndDebugTime) {
  // debugtime echoes usedtime(x): and a time, and stop('bye') echoes bye and ends the script, so
  // echo('no') never runs.
  RunOutcome o =
      RunScript(u"#language js\r\nsleep(0); sleep(-5); debugtime('x'); stop('bye'); echo('no');");
  ASSERT_EQ(o.output.size(), 2u);
  EXPECT_EQ(o.output[0].rfind(u"usedtime(x):", 0), 0u);
  EXPECT_EQ(o.output[1], u"bye");
}

TEST_F(TempDir, MissingIncludeStopsTheRunner) {
  // The missing import is reported under its file name, and the script's own echo never runs.
  RunOutcome o = RunScript(u"#language js\r\nimport \"nothere.js\";\r\necho('after');");
  ASSERT_FALSE(o.errors.empty());
  EXPECT_EQ(o.errors[0], u"nothere.js\uff1afile not exists");
  EXPECT_TRUE(o.output.empty());
}

// A run that could not find a unit caches nothing: once the unit is there, the next run of the
// same script in the process uses it.
TEST_F(TempDir, MissingUnitsAreNeverCached) {
  SetAppPath(Utf8ToText(dir_.string()));
  ScriptCache::Clear();
  // The script compiles without its unit: only the unit's own output shows it is missing.
  const UString path =
      Utf8ToText(Write("main.js", "#language js\r\nimport \"unit.js\";\r\necho('main');").string());
  const UString folder = Utf8ToText(dir_.string());
  auto runWithUnits = [&] {
    auto runner = TDoScript::Create(path);
    // The hook adds the temporary folder to the include search path. folder is copied in because
    // the runner keeps the hook.
    runner->OnIncludePath = [folder](std::vector<UString>& dirs) { dirs.push_back(folder); };
    return RunToEnd(runner);
  };
  RunOutcome first = runWithUnits();
  EXPECT_EQ(first.errors, std::vector<UString>{u"unit.js\uff1afile not exists"});
  EXPECT_TRUE(first.output.empty());
  // Once the unit exists, the second run finds it, and its echo comes before main's.
  Write("unit.js", "echo('unit');");
  RunOutcome second = runWithUnits();
  EXPECT_EQ(second.output, (std::vector<UString>{u"unit", u"main"}));
  EXPECT_TRUE(second.errors.empty());
}

TEST_F(TempDir, LanguageScriptsAreParsedOncePerProcess) {
  SetAppPath(Utf8ToText(dir_.string()));
  const fs::path script = Write("twice.js", "#language js\r\necho('ran');");
  const UString path = Utf8ToText(script.string());
  // With the cache empty, the first run parses twice.js and keeps its intermediate form, which the
  // next Create of the same path receives as Source.
  ScriptCache::Clear();
  EXPECT_EQ(RunScript(path).output, std::vector<UString>{u"ran"});
  auto second = TDoScript::Create(path);
  EXPECT_EQ(second->Source.rfind(u"<?xml", 0), 0u);  // the intermediate form, not the file
  RunOutcome again = RunToEnd(second);
  EXPECT_EQ(again.output, std::vector<UString>{u"ran"});
  EXPECT_TRUE(again.errors.empty()) << (again.errors.empty() ? "" : TextToUtf8(again.errors[0]));

  // noscriptcache.lock in the application folder turns the cache off, so the third Create reads
  // the file's text again.
  Write("noscriptcache.lock", "");
  auto third = TDoScript::Create(path);
  EXPECT_EQ(third->Source, u"#language js\r\necho('ran');");
}

// Without a "#language" line, a file's extension names its grammar unless it has islands.
TEST_F(TempDir, ScriptFilesTakeTheirGrammarFromTheExtension) {
  SetAppPath(Utf8ToText(dir_.string()));
  ScriptCache::Clear();
  const struct {
    const char* name;
    const char* text;
    std::vector<UString> output;
  } kCases[] = {
      {"rule.js", "var t = 'ok';\nif (t) echo(t.toUpperCase());", {u"OK"}},
      {"rule.PAS", "begin echo('pas'); end.", {u"pas"}},
      {"rule.c", "int n = 2; echo(n * 3);", {u"6"}},
      {"rule.vb", "Dim s\nIf 1 < 2 Then s = \"vb\"\necho(s)", {u"vb"}},
      {"rule.bas", "echo(\"bas\")", {u"bas"}},
      {"page.js", "a<?echo(1);?>b", {}},
      {"page.html", "echo('x');", {}},
  };
  // Extensions match in any case, as rule.PAS shows. page.js holds a <? island and page.html is a
  // template by its extension, so both write a page rather than messages.
  for (const auto& c : kCases) {
    RunOutcome o = RunScript(Utf8ToText(Write(c.name, c.text).string()));
    EXPECT_TRUE(o.errors.empty()) << c.name << ": "
                                  << (o.errors.empty() ? "" : TextToUtf8(o.errors[0]));
    if (c.output.empty()) {
      EXPECT_FALSE(o.html.empty()) << c.name;  // a template: its text is the page
    } else {
      EXPECT_EQ(o.output, c.output) << c.name;
    }
  }
}

// Fifty runners each make three unnamed children that count their ends in n, so every runner
// echoes 3. All of them are started before the loop runs.
TEST(Runner, ManyRunnersWithChildrenInParallel) {
  HeadlessUiLoop loop;
  InstallUi(&loop);
  std::vector<std::shared_ptr<TDoScript>> runners;
  std::mutex mutex;
  std::vector<UString> output;
  for (int i = 0; i < 50; ++i) {
    auto runner = TDoScript::Create(
        u"#language js\r\nvar n = 0; function over(id) { n = n + 1; }\r\n"
        u"for (var k = 0; k < 3; k++) runthread(\"#language js\\r\\nvar s = 0; "
        u"for (var j = 0; j < 1000; j++) s = s + j;\", '', '', 'over');\r\n"
        u"waitthread(); echo(n);");
    runner->OnMessage = [&](TDoScript&, const UString& text, TDoScript::MessageKind) {
      std::lock_guard lock(mutex);
      output.push_back(text);
    };
    runners.push_back(runner);
  }
  for (auto& r : runners)
    r->StartRunner();
  // The loop runs on this thread, so work the runners hand to the user-interface thread runs here;
  // unlike RunToEnd, it has no time limit.
  loop.RunUntil([&] {
    for (auto& r : runners)
      if (!r->Ended()) return false;
    return true;
  });
  InstallUi(nullptr);
  EXPECT_EQ(output, std::vector<UString>(50, u"3"));
}

}  // namespace
}  // namespace bv
