// TDoScripter: runner objects as scripts use them, including another runner's variables while
// it runs and releases that race with the runner's own end.
#include <gtest/gtest.h>

#include <mutex>

#include "run_harness.h"

namespace bv {
namespace {

using testing::RunOutcome;

// A runner whose children are kept by the test too, so their state can be looked at after.
struct Family {
  std::shared_ptr<TDoScript> parent;
  std::mutex mutex;
  std::vector<std::shared_ptr<TDoScript>> children;

  explicit Family(UStringView source, UStringView name = u"") {
    parent = TDoScript::Create(source, nullptr, u"", u"", name);
    parent->OnCreateThread = [this](UStringView pathOrText, UStringView threadName,
                                    const std::shared_ptr<TDoScript>& owner, UStringView onOver,
                                    UStringView onStart) {
      auto child = TDoScript::Create(pathOrText, owner, onOver, onStart, threadName);
      std::lock_guard lock(mutex);
      children.push_back(child);
      return child;
    };
  }
};

TEST(Scripter, OwnOutputNamesAndStart) {
  Family family(
      u"#language js\r\n"
      u"_SELF.HTMLFilter = true; echo('a'); echo(1);\r\n"
      u"var kid = runthread(\"#language js\\r\\n_Parent.HTMLOutput = 'kid'; "
      u"echo(_Parent.ThreadName + '/' + _SELF.ThreadName);\", 'kid', '', '', false);\r\n"
      u"echo(kid.ThreadName); kid.Start(); kid.Start(); waitthread();\r\n"
      u"_SELF.HTMLFilter = false;\r\n"
      u"echo(_SELF.HTMLOutput + '|' + _SELF.HTMLFilter + '|' + _SELF.ThreadName);",
      u"main");
  RunOutcome o = testing::RunToEnd(family.parent);
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  // HTMLOutput is the accessing runner's own: the child's write stayed in the child.
  EXPECT_EQ(o.output, (std::vector<UString>{u"main/kid", u"a1kid|False|main"}));
  ASSERT_EQ(family.children.size(), 1u);
  EXPECT_EQ(family.children[0]->HTMLOutput, u"kid");
}

TEST(Scripter, VarsOfAChildBeforeItStarts) {
  Family family(
      u"#language js\r\n"
      u"var kid = runthread(\"#language js\\r\\necho(_x + '|' + y + '|' + (n + 1));\", 'kid', "
      u"'', '', false);\r\n"
      u"kid.Vars['_x'] = 'X'; kid['y'] = 'Y'; kid.Vars['n'] = 41;\r\n"
      u"echo(kid.Vars['y'] + '|' + (kid.Vars['nothing'] == null));\r\n"
      u"kid.Start(); waitthread();");
  RunOutcome o = testing::RunToEnd(family.parent);
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  EXPECT_EQ(o.output, (std::vector<UString>{u"Y|True", u"X|Y|42"}));
  ASSERT_EQ(family.children.size(), 1u);
  EXPECT_EQ(family.children[0]->Request().Items(u"x"), u"X");  // without its "_"
  EXPECT_EQ(family.children[0]->Request().Items(u"n"), u"41");
}

// Reads and writes of a running child's variables happen on the child's thread; a child reads
// its parent's while the parent waits for it.
TEST(Scripter, VarsOfRunningRunners) {
  Family family(
      u"#language js\r\n"
      u"var shared = 'from parent';\r\n"
      u"var kid = runthread(\"#language js\\r\\nvar n = 0; var halt = false;\\r\\n"
      u"while (!halt) { n = n + 1; sleep(1); }\\r\\n"
      u"echo('kid saw ' + _Parent.Vars['shared'] + ' after ' + (n > 2));\", 'kid');\r\n"
      u"var seen = 0; while (seen < 3) { seen = kid.Vars['n']; sleep(2); }\r\n"
      u"kid.Vars['halt'] = true; waitthread(); echo('parent saw ' + seen);");
  RunOutcome o = testing::RunToEnd(family.parent, nullptr, 20000);
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  ASSERT_EQ(o.output.size(), 2u);
  EXPECT_EQ(o.output[0], u"kid saw from parent after True");
  EXPECT_EQ(o.output[1].rfind(u"parent saw ", 0), 0u);
}

// Free and Over release only a runner told to stop, and then only detach it: the runner still
// ends and frees itself. Many releases race with the children's own ends here (run it under
// the sanitizers); an unstarted child that is stopped and freed never runs its script.
TEST(Scripter, FreeAndOverRaceWithTheChildsEnd) {
  Family family(
      u"#language js\r\n"
      u"var busy = runthread(\"#language js\\r\\nsleep(30); echo('busy done');\", 'busy');\r\n"
      u"busy.Free(); busy.Over(); waitthread('busy');\r\n"
      u"for (var i = 0; i < 40; i++) {\r\n"
      u"  var c = runthread(\"#language js\\r\\nwhile (true) { }\", '');\r\n"
      u"  if (i % 2 == 0) sleep(1);\r\n"
      u"  c.Stop(); c.Free(); c.Over(); c.Free();\r\n"
      u"}\r\n"
      u"var idle = runthread(\"#language js\\r\\necho('idle ran');\", 'idle', '', '', false);\r\n"
      u"idle.Stop(); idle.Free(); idle.Start(); idle.Free();\r\n"
      u"waitthread(); echo('parent done');");
  RunOutcome o = testing::RunToEnd(family.parent, nullptr, 30000);
  ASSERT_TRUE(family.parent->Ended());
  EXPECT_TRUE(o.errors.empty()) << testing::ErrorsOf(o);
  EXPECT_EQ(o.output, (std::vector<UString>{u"busy done", u"parent done"}));
  std::lock_guard lock(family.mutex);
  ASSERT_EQ(family.children.size(), 42u);
  for (size_t i = 0; i < family.children.size(); ++i) {
    const auto& child = family.children[i];
    EXPECT_TRUE(!child->Started() || child->WaitEnded(10000)) << i;
  }
}

}  // namespace
}  // namespace bv
