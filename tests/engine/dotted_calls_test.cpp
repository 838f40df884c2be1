// Calls "name.member(...)" of undeclared names reach the host's dotted-call handler, in every
// grammar and from child scripts; declared names keep their meaning.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "engine/script_harness.h"

namespace bv::script {
namespace {

TEST(DottedCalls, ReachTheHandlerWithNameAndArguments) {
  testing::ScriptHarness h;
  EXPECT_EQ(h.Run("plug.go(1);"), "error 1:1: Undeclared identifier: 'plug'");
  std::string seen;
  h.interp.SetDottedCallHandler([&seen](HostCall& call) {
    seen += TextToUtf8(call.name) + "(" + std::to_string(call.count) + ")";
    for (size_t i = 0; i < call.count; ++i)
      seen += TextToUtf8(ToText(call.Arg(i))) + ";";
    return Value(u"r");
  });
  EXPECT_EQ(h.Run("echo(plug.Go(1, 'x')); Plug.go(); echo(plug.Name);"), "rr");
  EXPECT_EQ(seen, "PLUG.GO(2)1;x;PLUG.GO(0)PLUG.NAME(0)");
  // A name the script declares is not a plugin.
  seen.clear();
  EXPECT_EQ(h.Run("var plug = 5; plug.go();"), "error 1:15: Object required");
  EXPECT_EQ(seen, "");
  testing::ScriptHarness pascal;  // the js run above declared plug in its interpreter
  pascal.interp.SetDottedCallHandler([&seen](HostCall& call) {
    seen += TextToUtf8(call.name) + "(" + std::to_string(call.count) + ")";
    return Value(u"p");
  });
  EXPECT_EQ(pascal.Run("#language pascal\nbegin plug.go(3); echo(plug.go); end."), "p");
  EXPECT_EQ(seen, "PLUG.GO(1)PLUG.GO(0)");
}

TEST(DottedCalls, ChildScriptsUseTheParentsHandler) {
  Interpreter parent;
  int calls = 0;
  parent.SetDottedCallHandler([&calls](HostCall&) {
    ++calls;
    return Value();
  });
  testing::ScriptHarness h;
  h.interp.SetParent(&parent);
  EXPECT_EQ(h.Run("a.b(); echo('ok');"), "ok");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace bv::script
