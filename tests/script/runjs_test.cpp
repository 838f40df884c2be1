// runjs on JavaScriptCore: results, failures, and a script looping for ever that a stop ends.
#include "script/runjs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "script/runner.h"

namespace bv {
namespace {

TEST(RunJs, StatementsThenExpression) {
  const auto never = [] { return false; };
  const struct {
    const char16_t* statements;
    const char16_t* expression;
    const char16_t* result;
  } cases[] = {
      {u"var a = 2; function twice(x) { return x * 2; }", u"twice(a) * 10 + 2", u"42"},
      {u"", u"'\u4E2D' + [1, 2].join('-')", u"\u4E2D1-2"},
      {u"var o = {k: true};", u"o.k", u"true"},
      {u"throw new Error('no');", u"1", u""},  // statements fail
      {u"var a = 1;", u"a.b.c", u""},          // expression fails
      {u"var a = ;", u"1", u""},               // syntax error
      {u"", u"undefined", u""},
      {u"", u"null", u""},
      {u"var x = 1;", u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunJavaScript(c.statements, c.expression, never), c.result)
        << TextToUtf8(c.statements) << " / " << TextToUtf8(c.expression);
  // A fresh context for every call: nothing carries over.
  EXPECT_EQ(RunJavaScript(u"", u"typeof twice", never), u"undefined");
}

TEST(RunJs, EndlessLoopEndsSoonAfterTheStop) {
  std::atomic<bool> stop{false};
  std::atomic<int64_t> stoppedAt{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stoppedAt = TickCount();
    stop = true;
  });
  EXPECT_EQ(RunJavaScript(u"while (true) {}", u"1", [&] { return stop.load(); }), u"");
  const int64_t late = TickCount() - stoppedAt.load();
  stopper.join();
  // Generous: the loop polls the stop far more often, but a loaded machine stalls threads.
  EXPECT_LT(late, 2000);
}

// The runner's stop reaches JavaScript that the script started.
TEST(RunJs, StoppedRunnerLeavesRunjsSoon) {
  auto runner = TDoScript::Create(u"#language js\r\nrunjs('for (;;) {}', '1'); runvb('x', 'y');");
  runner->StartRunner();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_FALSE(runner->Ended());
  const int64_t stoppedAt = TickCount();
  runner->StopRunner();
  ASSERT_TRUE(runner->WaitEnded(5000));
  EXPECT_LT(TickCount() - stoppedAt, 2000);
}

}  // namespace
}  // namespace bv
