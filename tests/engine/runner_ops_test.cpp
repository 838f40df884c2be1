/*
 * Exercises the interpreter operations a host runner relies on: the process-wide global unit used
 * as a parent scope, lookup and calls of script routines by name, child scripts for eval,
 * variables by name, error position and unit, language selection, the running flag and termination
 * from another thread. LibraryModule is registered during static initialisation, so the global
 * unit already holds SplitStr, ArrayString, twice and GetAppVar when the tests begin. Global-unit
 * variables set here, such as shared_counter and late_var, stay for the rest of the process and
 * are seen by every later test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/script_harness.h"

namespace bv::script {
namespace {

using namespace std::chrono_literals;

// Atomic because Twice runs on several runner threads at once in ManyRunnersUseItAtOnce.
std::atomic<int> g_libraryCalls{0};

// Returns first, second, first as text: twice('ab') with the default '||' gives "ab||ab", and
// twice('x', '') gives "xx".
Value Twice(HostCall& call, Interpreter&) {
  ++g_libraryCalls;
  return Value(ToText(call.Arg(0)) + ToText(call.Arg(1)) + ToText(call.Arg(0)));
}

// Reads the variable from the global unit, not from the calling script; a null result means
// "absent", and the second argument is returned instead.
Value GetAppVar(HostCall& call, Interpreter&) {
  Value v = Interpreter::GlobalUnit().GetVariable(ToText(call.Arg(0)));
  return v.IsNull() ? call.Arg(1) : v;
}

constexpr FunctionRow<Interpreter> kLibraryFunctions[] = {
    {u"function twice(s:string;sep:string='||'):string", Twice},
    {u"function GetAppVar(name:string;def:variant=''):variant;", GetAppVar},
};

// Each module receives the unit to fill; the unit itself is the context handed to its handlers.
void LibraryModule(Interpreter& unit) {
  unit.AddConstant(u"SplitStr", u"String", Value(u"||"));
  unit.AddType(u"ArrayString", u"Array");
  unit.AddFunctions(kLibraryFunctions, unit);
}

// The lambda runs during static initialisation; the bool exists only so that the registration
// happens before main.
const bool g_registered = [] {
  Interpreter::AddFunctionModule(&LibraryModule);
  return true;
}();

TEST(GlobalUnit, NamesNotFoundInTheScriptComeFromTheParent) {
  testing::ScriptHarness h;
  h.interp.SetParent(&Interpreter::GlobalUnit());
  // twice and SplitStr resolve through the parent, while isset exists nowhere; column 31 is where
  // isset starts in this line.
  EXPECT_EQ(h.Run("echo(twice('ab') + SplitStr + isset);"),
            "error 1:31: Undeclared identifier: 'isset'");
  EXPECT_EQ(h.Run("echo(twice('ab'));"), "ab||ab");
  // Lookup ignores case and includes names that come from the parent, types among them.
  EXPECT_TRUE(h.interp.IsNameVisible(u"arraystring"));
  EXPECT_TRUE(h.interp.IsNameVisible(u"TWICE"));
  EXPECT_FALSE(h.interp.IsNameVisible(u"nothing"));
}

TEST(GlobalUnit, AppVariablesAreSharedByEveryScript) {
  Interpreter::GlobalUnit().SetVariable(u"shared_counter", Value(41));
  testing::ScriptHarness h;
  h.interp.SetParent(&Interpreter::GlobalUnit());
  // The increment goes through the parent to the shared variable, so both the script and GetAppVar
  // read 42, and so does the host afterwards.
  EXPECT_EQ(h.Run("shared_counter++; echo(shared_counter + ',' + GetAppVar('shared_counter'));"),
            "42,42");
  EXPECT_EQ(ToInt32(Interpreter::GlobalUnit().GetVariable(u"shared_counter")), 42);
}

// Four threads each own a harness but share one global unit; thread 0 adds a variable to it while
// the others may be running, and every thread must still print "xx" after 200 calls to twice.
TEST(GlobalUnit, ManyRunnersUseItAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&good, t] {
      testing::ScriptHarness h;
      h.interp.SetParent(&Interpreter::GlobalUnit());
      if (t == 0) Interpreter::GlobalUnit().SetVariable(u"late_var", Value(1));
      std::string out =
          h.Run("var s = ''; for (var i = 0; i < 200; i++) s = twice('x', ''); echo(s);");
      if (out == "xx") ++good;
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(good, 4);
}

TEST(RunnerOps, FindProcedureAndCallIt) {
  testing::ScriptHarness h;
  // A script made only of declarations prints nothing, so the expected output is empty.
  ASSERT_EQ(h.Run("var notAProc = 1; var log = '';\n"
                  "function onOver(id, extra = 'd') { log += id + extra; return id * 2; }"),
            "");
  // A name bound to a variable is not returned as a procedure.
  EXPECT_EQ(h.interp.FindProcedure(u"notAProc"), nullptr);
  const ScriptFunction* fn = h.interp.FindProcedure(u"ONOVER");
  ASSERT_NE(fn, nullptr);
  // paramCount includes the parameter that has a default.
  EXPECT_EQ(fn->paramCount, 2);
  std::vector<Value> args{Value(21)};
  Value result;
  // Only one argument is passed, so extra takes 'd': log becomes "21d" and the result is 21 * 2 =
  // 42.
  ASSERT_TRUE(h.interp.CallProcedure(*fn, args, &result));
  EXPECT_EQ(ToInt32(result), 42);
  EXPECT_EQ(ToText(h.interp.GetVariable(u"log")), u"21d");
}

// The library's eval, funexists and funcall as they use the engine: a child script whose parent
// is the calling script, adopted by it; lookups and calls reach the child's functions.
Value Eval(HostCall& call, Interpreter&) {
  auto child = std::make_unique<Interpreter>();
  child->SetParent(&call.script);
  child->SetSource(ToText(call.Arg(0)));
  if (!child->Compile()) return Value(child->ErrorMessage() + u" " + child->ErrorPos());
  child->Run();
  call.script.AdoptEvalScript(std::move(child));
  return Value(u"");
}

// Finds procedures in adopted eval children as well as in the script itself.
Value FunExists(HostCall& call, Interpreter&) {
  return Value(call.script.FindVisibleProcedure(ToText(call.Arg(0))) != nullptr);
}

// Returns '' when no procedure matches; after the call, the first argument's possibly changed
// value is written back to P1, which is a var parameter.
Value FunCall(HostCall& call, Interpreter&) {
  const ScriptFunction* fn = call.script.FindVisibleProcedure(ToText(call.Arg(0)));
  if (!fn) return Value(u"");
  std::vector<Value> args{call.Arg(1), call.Arg(2)};
  Value result = call.script.Invoke(*fn, args);
  call.Arg(1) = args[0];
  return result;
}

TEST(RunnerOps, EvalScriptsAndCallsByName) {
  testing::ScriptHarness h;
  const FunctionRow<Interpreter> rows[] = {
      {u"function eval(source:string);", Eval},
      {u"function funexists(Func:string):boolean", FunExists},
      {u"function funcall(Func:string;var P1:Variant='';var P2:Variant=''):Variant", FunCall},
  };
  h.interp.AddFunctions(rows, h.interp);
  // Traced: the first eval returns '' and defines twice; funexists prints "True,False,";
  // funcall('twice', a) with a = 4 is 10 + 4 * 2 = 18; funcall('none') is ''; the last eval
  // returns the child's error text with its position 1:5.
  EXPECT_EQ(h.Run("var base = 10;\n"
                  "echo(eval('function twice(x) { return base + x * 2; }'));\n"
                  "echo(funexists('twice') + ',' + funexists('split') + ',');\n"
                  "var a = 4; echo(funcall('twice', a) + ',' + funcall('none') + ',');\n"
                  "echo(eval('var = ;'));"),
            "True,False,18,,Identifier expected but '=' found 1:5");
  EXPECT_TRUE(h.interp.IsNameVisible(u"twice"));
}

TEST(RunnerOps, VariablesByName) {
  testing::ScriptHarness h;
  h.interp.AddVariable(u"_ThreadName", u"string", Value(u"worker"));
  h.interp.SetVariable(u"added", Value(5));  // a missing name is added
  // Column 28 is where "result" starts; a host-added variable does not make that name exist.
  EXPECT_EQ(h.Run("echo(_threadname + added); result = 'r';"),
            "error 1:28: Undeclared identifier: 'result'");
  EXPECT_EQ(h.Run("var result; echo(_threadname + added); result = 'r';"), "worker5");
  // Host lookup by name ignores case, and an unknown name gives a null value.
  EXPECT_EQ(ToText(h.interp.GetVariable(u"RESULT")), u"r");
  EXPECT_TRUE(h.interp.GetVariable(u"none").IsNull());
}

TEST(RunnerOps, ErrorsCarryPositionAndUnit) {
  testing::ScriptHarness h;
  // Returns the unit's source by name, or an empty text for any other name.
  h.interp.SetUnitLoader([](const std::u16string& name) -> std::u16string {
    if (name == u"lib.js") return u"function helper(x) {\n  return 10 / x;\n}";
    return u"";
  });
  EXPECT_EQ(h.Run("import \"lib.js\";\necho(helper(2));"), "5");
  EXPECT_EQ(h.Run("import \"lib.js\";\necho(helper(0));"), "error 2:3: Division by zero");
  EXPECT_EQ(h.interp.ErrorUnit(), u"lib.js");
  // A parse error in the main script leaves ErrorUnit empty; 2:11 is the ";" where an expression
  // was expected.
  EXPECT_EQ(h.Run("var a = 1;\n  var b = ;"), "error 2:11: Expression expected but ';' found");
  EXPECT_EQ(h.interp.ErrorUnit(), u"");
  EXPECT_EQ(h.Run("var x = 'a';\nx = x - 1;"),
            "error 2:1: Could not convert variant of type (String) into type (Double)");
}

TEST(RunnerOps, LanguageLineSelectsTheGrammar) {
  testing::ScriptHarness h;
  EXPECT_EQ(h.Run("#language js\r\necho('js');"), "js");
  // An unknown language name is reported at 1:1, the directive line itself.
  EXPECT_EQ(h.Run("#language cobol\r\necho(1);"), "error 1:1: Unknown language: 'cobol'");
}

// Records, from inside a host call, whether the script reports itself as running.
Value Probe(HostCall& call, bool& seen) {
  seen = call.script.IsRunning();
  return Value();
}

TEST(RunnerOps, RunningFlagIsSetWhileTheScriptRuns) {
  testing::ScriptHarness h;
  bool seen = false;
  const FunctionRow<bool> rows[] = {{u"procedure probe;", Probe}};
  h.interp.AddFunctions(rows, seen);
  EXPECT_FALSE(h.interp.IsRunning());
  EXPECT_EQ(h.Run("probe();"), "");
  EXPECT_TRUE(seen);
  EXPECT_FALSE(h.interp.IsRunning());
}

Value Noop(HostCall&, Interpreter&) {
  return Value();
}

// Terminate from another thread ends loops and recursion quickly; the bound here is loose so
// that a loaded machine does not make the test flaky.
TEST(RunnerOps, TerminateFromAnotherThread) {
  const char* programs[] = {
      "while (true) {}",
      "for (;;) { var x = 1; }",
      "function f(n) { return n < 100 ? f(n + 1) : 0; } while (true) f(0);",
      "do { noop(); } while (true);",
  };
  for (const char* program : programs) {
    Interpreter interp;
    const FunctionRow<Interpreter> rows[] = {{u"procedure noop;", Noop}};
    interp.AddFunctions(rows, interp);
    interp.SetSource(Utf8ToText(program));
    ASSERT_TRUE(interp.Compile());
    std::atomic<bool> started{false};
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread runner([&] {
      started = true;
      interp.Run();
    });
    while (!started)
      std::this_thread::yield();
    // Waiting past the thread's start gives Run time to enter the loop, so that IsRunning is true
    // before Terminate.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(interp.IsRunning()) << program;
    auto before = std::chrono::steady_clock::now();
    interp.Terminate();
    runner.join();
    auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, 500ms) << program;
    // Ending by Terminate is not reported as an error.
    EXPECT_FALSE(interp.HasError());
  }
}

}  // namespace
}  // namespace bv::script
