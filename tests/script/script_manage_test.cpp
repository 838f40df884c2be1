#include "script/script_manage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "http/test_server.h"
#include "platform/ui_thread.h"

namespace bv {
namespace {

constexpr const char16_t* kIdle = u"#language js\r\nwhile (true) sleep(5);";
constexpr const char16_t* kQuick = u"#language js\r\necho('hi');";

// A registry driven by a headless loop on the test's thread.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { InstallUi(&loop_); }
  void TearDown() override {
    registry_.StopThreads(-1);
    // Ended, not only unregistered: a thread leaves the loop after its end handler has run.
    RunUntil([&] {
      for (auto& thread : threads_)
        if (thread->Started() && !thread->Ended()) return false;
      return true;
    });
    InstallUi(nullptr);
  }
  std::shared_ptr<TSScripter> Add(const char16_t* source, const char16_t* name = u"") {
    auto thread = registry_.AddThread(TSScripter::Create(source, name));
    threads_.push_back(thread);
    return thread;
  }
  std::shared_ptr<TSScripter> Start(const char16_t* source, const char16_t* name = u"") {
    auto thread = Add(source, name);
    thread->StartRunner();
    return thread;
  }
  // Runs the loop until `done` or 10 s.
  bool RunUntil(const std::function<bool()>& done, int limitMs = 10000) {
    const int64_t deadline = TickCount() + limitMs;
    loop_.RunUntil([&] { return done() || TickCount() > deadline; });
    return done();
  }

  HeadlessUiLoop loop_;
  TScriptManage registry_;
  std::vector<std::shared_ptr<TSScripter>> threads_;
};

TEST_F(Registry, NumbersFollowCountOrLargestAndEndsAreReported) {
  std::map<int32_t, bool> over;  // number -> stopped
  registry_.OnThreadOver = [&](TSScripter& t, bool terminated) { over[t.ID()] = terminated; };
  // All three are added before any runs: with no loop running, an end is handled at once.
  auto a = Add(kIdle, u"a");
  auto b = Add(kQuick, u"b");
  auto c = Add(kIdle, u"c");
  for (auto& t : {a, b, c})
    t->StartRunner();
  EXPECT_EQ(a->ID(), 1);
  EXPECT_EQ(b->ID(), 2);
  EXPECT_EQ(c->ID(), 3);
  ASSERT_TRUE(RunUntil([&] { return over.count(2) > 0; }));
  EXPECT_FALSE(over[2]);  // ended by itself
  EXPECT_EQ(registry_.Count(), 2u);
  // Count + 1 would be 3, which is taken: largest + 1.
  auto d = Start(kIdle, u"d");
  EXPECT_EQ(d->ID(), 4);

  registry_.StopThreads(3);  // by number: only that one
  ASSERT_TRUE(RunUntil([&] { return over.count(3) > 0; }));
  EXPECT_TRUE(over[3]);
  EXPECT_FALSE(a->Terminated());
  EXPECT_FALSE(d->Terminated());

  ASSERT_GT(d->ThreadHandle(), 4);           // no thread has it as its number
  registry_.StopThreads(d->ThreadHandle());  // by handle
  ASSERT_TRUE(RunUntil([&] { return over.count(4) > 0; }));
  EXPECT_FALSE(a->Terminated());

  registry_.StopThreads(-1);
  ASSERT_TRUE(RunUntil([&] { return registry_.Count() == 0; }));
  EXPECT_TRUE(over[1]);
}

TEST_F(Registry, LookupsByNumberNameAndHandle) {
  auto first = Start(kIdle, u"rule");
  auto second = Start(kIdle, u"rule");
  auto other = Start(kIdle, u"other");
  EXPECT_EQ(registry_.IDOfThreadName(u"rule"), first->ID());
  EXPECT_EQ(registry_.IDOfThreadName(u"Rule"), 0);  // exact comparison
  EXPECT_EQ(registry_.IDOfThreadName(u"none"), 0);
  EXPECT_EQ(registry_.ThreadNameOfID(other->ID()), u"other");
  EXPECT_EQ(registry_.ThreadNameOfID(99), u"");
  EXPECT_EQ(registry_.HandleOfThread(u"2"), second->ThreadHandle());
  EXPECT_EQ(registry_.HandleOfThread(u"other"), other->ThreadHandle());
  EXPECT_EQ(registry_.HandleOfThread(u"0"), 0);
  EXPECT_EQ(registry_.HandleOfThread(u"none"), 0);
}

TEST_F(Registry, MessagesReachTheShellOnTheLoopThread) {
  std::vector<UString> texts;
  bool onLoop = true;
  registry_.OnThreadMessage = [&](TSScripter&, const UString& text, TDoScript::MessageKind) {
    onLoop = onLoop && loop_.IsCurrentThread();
    texts.push_back(text);
  };
  // Started while the loop runs: with no loop running a hand-over runs at once on the worker.
  bool started = false;
  ASSERT_TRUE(RunUntil([&] {
    if (!started) {
      started = true;
      Start(kQuick);
    }
    return registry_.Count() == 0;
  }));
  EXPECT_EQ(texts, std::vector<UString>{u"hi"});
  EXPECT_TRUE(onLoop);
}

TEST_F(Registry, IncludeDirectoriesFromTheShellOrTheFileInTheCurrentFolder) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "bv_reg.XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  std::ofstream(dir / "unit.js") << "function twice(x) { return x * 2; }";
  std::ofstream(dir / "include_path.txt") << "\xEF\xBB\xBF"
                                          << "/nonexistent\r\n"
                                          << dir.string() << "\r\n";
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::vector<UString> texts;
  registry_.OnThreadMessage = [&](TSScripter&, const UString& text, TDoScript::MessageKind) {
    texts.push_back(text);
  };
  // From the file: the unit is found through the second line.
  fs::create_directory(dir / "elsewhere");
  fs::current_path(dir / "elsewhere");
  fs::copy_file(dir / "include_path.txt", dir / "elsewhere" / "include_path.txt");
  Start(u"#language js\r\nimport \"unit.js\";\r\necho(twice(21));");
  ASSERT_TRUE(RunUntil([&] { return registry_.Count() == 0; }));
  // From the shell, which takes precedence over the file.
  registry_.OnIncludeList = [](std::vector<UString>& dirs) { dirs.push_back(u"/nonexistent"); };
  Start(u"#language js\r\nimport \"unit.js\";\r\necho(twice(2));");
  ASSERT_TRUE(RunUntil([&] { return registry_.Count() == 0; }));
  fs::current_path(previous);
  fs::remove_all(dir);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], u"42");
  // The unit is not found: error texts instead of the answer.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"4"), 0);
  EXPECT_EQ(texts[1], u"unit.js\uff1afile not exists");
}

TEST_F(Registry, ProgressTicksReportOnlyThreadsWithASpeed) {
  testing::TestServer server;
  auto idle = Start(kIdle, u"idle");
  auto fetched = Add(kIdle, u"fetched");
  // A finished transfer leaves its speed behind; the thread need not run for that.
  UString page;
  static_cast<THttpThread&>(*fetched).Request(server.UrlText("/page?size=200000"), u"utf-8", page);
  ASSERT_FALSE(fetched->Speed().empty());
  fetched->StartRunner();
  std::vector<std::pair<UString, bool>> ticks;  // thread name, on the loop thread
  const int64_t start = TickCount();
  int64_t firstTickAfter = -1;
  registry_.SetProgressCallback([&](TSScripter& t, const UString& speed, double) {
    if (firstTickAfter < 0) firstTickAfter = TickCount() - start;
    EXPECT_FALSE(speed.empty());
    ticks.emplace_back(t.ThreadName, loop_.IsCurrentThread());
  });
  ASSERT_TRUE(RunUntil([&] { return ticks.size() >= 2; }, 5000));
  EXPECT_GE(firstTickAfter, 900);
  for (auto& [name, onLoop] : ticks) {
    EXPECT_EQ(name, u"fetched");
    EXPECT_TRUE(onLoop);
  }
  // Without a callback nothing ticks any more.
  registry_.SetProgressCallback(nullptr);
  const size_t seen = ticks.size();
  RunUntil([] { return false; }, 1300);
  EXPECT_EQ(ticks.size(), seen);
  registry_.StopThreads(idle->ID());
}

TEST(RegistryLifetime, DestroyingTheRegistryStopsItsThreads) {
  HeadlessUiLoop loop;
  InstallUi(&loop);
  std::shared_ptr<TSScripter> thread;
  {
    TScriptManage registry;
    thread = registry.AddThread(TSScripter::Create(kIdle));
    thread->StartRunner();
  }
  const int64_t deadline = TickCount() + 10000;
  loop.RunUntil([&] { return thread->Ended() || TickCount() > deadline; });
  EXPECT_TRUE(thread->Ended());
  InstallUi(nullptr);
}

}  // namespace
}  // namespace bv
