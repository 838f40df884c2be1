/*
 * Feeds the script engine inputs that are deeply nested, very long, malformed or runaway. Each
 * must end as an "error line:column: message" result rather than a crash, or else produce the
 * expected output. ScriptHarness.Run returns either the output or that error text. The checks
 * cover compile-time limits (nesting depth, number literals) and runtime limits: call depth, a
 * small thread stack, and text and array size. Standard C++ exceptions thrown by host code must
 * also become script errors. The size limit is a global setting; one test lowers it and sets it
 * back at its end.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <new>
#include <stdexcept>
#include <string>

#include "engine/script_harness.h"
#include "engine/size_limit.h"

namespace bv::script {
namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  // Reserving the final size up front avoids repeated growth for the 100,000-copy sources; n = 0
  // gives an empty string.
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i)
    out += s;
  return out;
}

TEST(BadInput, DeepNestingIsACompileErrorWithPosition) {
  // Each source nests one kind of construct this many levels deep: parentheses, blocks, if, unary
  // minus, arrays, &&, member access, calls, ?: and assignment.
  const size_t n = 100000;
  const std::string sources[] = {
      "var x = " + Repeat("(", n) + "1" + Repeat(")", n) + ";",
      Repeat("{", n) + Repeat("}", n),
      Repeat("if (1) ", n) + "echo(1);",
      "var x = " + Repeat("-", n) + "1;",
      "var x = " + Repeat("[", n) + Repeat("]", n) + ";",
      "var x = 1" + Repeat(" && 1", n) + ";",
      "var x = " + Repeat("a.", n) + "b;",
      "var x = " + Repeat("f(", n) + Repeat(")", n) + ";",
      "var x = 1" + Repeat("?1:1", n) + ";",
      "var x; x" + Repeat(" = x", n) + ";",
  };
  for (const auto& source : sources) {
    testing::ScriptHarness h;
    std::string result = h.Run(source);
    // rfind at position 0 checks that the result starts with "error 1:", the error line and column
    // prefix.
    EXPECT_EQ(result.rfind("error 1:", 0), 0u) << result.substr(0, 80);
    EXPECT_NE(result.find("Nesting too deep"), std::string::npos) << result.substr(0, 80);
  }
}

TEST(BadInput, LongFlatChainsRun) {
  testing::ScriptHarness h;
  // A big template becomes one echo of many concatenated lines.
  std::string source = "echo(\"a\"" + Repeat("+\r\n#13#10\"a\"", 200000) + ");";
  std::string out = h.Run(source);
  EXPECT_EQ(out.size(), 1 + 3 * 200000u);
  // Each " + 1 - 1 + 1" adds 1 net, so 100000 groups give 100000.
  EXPECT_EQ(h.Run("var s = 0" + Repeat(" + 1 - 1 + 1", 100000) + "; echo(s);"), "100000");
}

TEST(BadInput, HugeLiterals) {
  testing::ScriptHarness h;
  EXPECT_EQ(h.Run("var x = 1e99999;"), "error 1:9: Number too large");
  EXPECT_EQ(h.Run("var x = 0x" + Repeat("F", 40) + ";"), "error 1:9: Number too large");
  // 5000 digits are refused for their length before their value is weighed, so the message differs
  // from the one for 1e99999.
  EXPECT_EQ(h.Run("var x = " + Repeat("9", 5000) + ";"), "error 1:9: Number too long");
  // A 20-digit integer is still read as a number and printed as 1E20.
  EXPECT_EQ(h.Run("echo(99999999999999999999);"), "1E20");
  // A 4 MiB literal (4 << 20 characters) is accepted and its length printed.
  std::string big(4 << 20, 'x');
  EXPECT_EQ(h.Run("echo('" + big + "'.length);"), std::to_string(big.size()));
  EXPECT_EQ(h.Run("echo(#99999999999);"), "error 1:6: Invalid character code");
}

TEST(BadInput, SyntaxErrorsCarryPositions) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"echo('abc);", "error 1:6: Unterminated string"},
      {"/* never closed", "error 1:1: Unterminated comment"},
      {"var = 1;", "error 1:5: Identifier expected but '=' found"},
      {"if (x {", "error 1:7: ')' expected but '{' found"},
      {"var a;\nif (a {}", "error 2:7: ')' expected but '{' found"},
      {"echo(1) echo(2);", "error 1:9: ';' expected but 'echo' found"},
      {"1 = 2;", "error 1:1: Left side cannot be assigned to"},
      {"break;", "error 1:1: 'break' outside a loop or switch"},
      {"function f(a, a) {}", "error 1:1: Duplicate parameter 'a'"},
      {"var a = @;", "error 1:9: Unexpected character"},
      {"function f() { var v; function g() { return v; } }",
       "error 1:45: Cannot use 'v' of an enclosing function: closures are not supported"},
      {"switch (1) { default: default: }", "error 1:23: Duplicate default in switch"},
      // Function values are read; what only looks like a parameter list is an error.
      {"var x = function() {}; var y = (1, 2);", "error 1:34: Parameter name expected"},
      {"var z = (a) => ;", "error 1:16: Expression expected but ';' found"},
  };
  for (const auto& c : cases) {
    testing::ScriptHarness h;
    EXPECT_EQ(h.Run(c.source), c.expected) << c.source;
  }
}

TEST(BadInput, RunawayRecursionIsARuntimeError) {
  testing::ScriptHarness h;
  EXPECT_EQ(h.Run("function f(n) {\n  return f(n + 1);\n}\nf(0);"),
            "error 2:3: Stack overflow: too many nested calls");
}

// A runner thread may have a smaller stack than the main thread; the guard measures the real one.
TEST(BadInput, RunawayRecursionOnASmallStack) {
  struct Job {
    std::string result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A 512 KiB stack, smaller than the main thread's.
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    testing::ScriptHarness h;
    // With the call-depth limit raised to 1,000,000, only the guard that measures the real stack
    // can stop this recursion.
    h.interp.SetMaxCallDepth(1000000);
    static_cast<Job*>(arg)->result = h.Run("function f(n) { return 1 + f(n + 1); } f(0);");
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
  // Joining before reading job.result makes sure the thread has written it.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.result, "error 1:17: Stack overflow: too many nested calls");
}

// Frames larger than a stack chunk, and calls that alternate between chunks.
TEST(BadInput, HugeFrames) {
  std::string body;
  for (int i = 0; i < 9000; ++i)
    body += "var v" + std::to_string(i) + " = " + std::to_string(i) + ";";
  testing::ScriptHarness h;
  // big(3) = 3 × v8999 + big(0) = 3 × 8999 + v1 = 26998, and small(2) = big(1) = 9000, which sum
  // to 35998.
  EXPECT_EQ(h.Run("function big(n) {" + body +
                  "return n > 0 ? v8999 + big(n - 1) : v1; }\n"
                  "function small(n) { return n > 0 ? big(n - 1) : 0; }\n"
                  "echo(big(3) + small(2));"),
            "35998");
}

TEST(BadInput, RuntimeErrorsDoNotCrash) {
  testing::ScriptHarness h;
  // Runtime error positions point at the statement's start: column 14 is where echo begins.
  EXPECT_EQ(h.Run("var a = [1]; echo(a[5]);"), "error 1:14: Index out of range");
  EXPECT_EQ(h.Run("var a = [1]; a[-1] = 0;"), "error 1:14: Index out of range");
  // Writing past the end grows the array, but never past the size limit.
  EXPECT_EQ(h.Run("var a = [1]; a[1e12] = 0;"),
            "error 1:14: Array too long: the limit is 134217728 items");
  // Index 0 is out of range for a string.
  EXPECT_EQ(h.Run("var s = 'ab'; echo(s[0]);"), "error 1:15: Index out of range");
  EXPECT_EQ(h.Run("var n = null; echo(n[0]);"), "error 1:15: Array type required");
  EXPECT_EQ(h.Run("echo([1] + 1);"), "error 1:1: Invalid variant operation");
  EXPECT_EQ(h.Run("echo([1] < [2]);"), "error 1:1: Invalid variant operation");
  EXPECT_EQ(h.Run("throw 'custom';"), "error 1:1: custom");
}

// Anything the standard library throws while a script runs (in the engine or in host code) is
// a runtime error of the script, with a position, that try can catch.
Value NoMemory(HostCall&, Interpreter&) {
  // A host function that fails as an allocation would.
  throw std::bad_alloc();
}

TEST(BadInput, StandardExceptionsAreScriptErrors) {
  testing::ScriptHarness h;
  const FunctionRow<Interpreter> rows[] = {{u"procedure nomemory;", NoMemory}};
  h.interp.AddFunctions(rows, h.interp);
  // Reading TOdd's Huge property calls the second handler, which throws std::length_error.
  HostClass& cls = h.interp.AddClass(u"TOdd", u"");
  cls.AddProperty(u"Huge", u"string", false);
  cls.SetHandlers(
      nullptr,
      [](const Value&, const std::u16string&, Interpreter&) -> Value {
        throw std::length_error("basic_string::_M_create");
      },
      nullptr);
  h.interp.AddObject(u"odd", Value::FromObject(&cls, 1));
  EXPECT_EQ(h.Run("echo(1);\nnomemory();"), "error 2:1: Out of memory");
  // std::length_error becomes "Text or array too long".
  EXPECT_EQ(h.Run("var s = '';\ns = odd.Huge;"), "error 2:1: Text or array too long");
  EXPECT_EQ(h.Run("try { var s = odd.Huge; } catch (e) { echo('caught ' + e); }"),
            "caught Text or array too long");
  // A try with only finally does not catch the error, and the position is the call at column 7.
  EXPECT_EQ(h.Run("try { nomemory(); } finally { echo('finally '); }"), "error 1:7: Out of memory");
}

// One text or array may not grow past the size limit: the script fails at once, clearly.
TEST(BadInput, TextsAndArraysStopAtTheSizeLimit) {
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"var t = 'ab';\nfor (var i = 0; i < 40; i++) t = t + t;",
       "error 2:30: Text too long: the limit is 1000 characters"},
      {"var t = 'ab';\nfor (var i = 0; i < 40; i++) t += t;",
       "error 2:30: Text too long: the limit is 1000 characters"},
      {"var t = 'x' + 'y' + 'z';\nwhile (true) t = t + 'a' + 'b' + 'c' + 'd' + 'e' + 'f' + 'g' + "
       "'h'"
       " + 'i' + 'j' + 'k' + 'l' + 'm' + 'n' + 'o' + 'p' + 'q';",
       "error 2:14: Text too long: the limit is 1000 characters"},
      {"var a = [];\na[1000] = 1;", "error 2:1: Array too long: the limit is 1000 items"},
      {"var a = [];\na[999] = 1; echo(a.length);", "1000"},
      {"var t = 'ab'; try { while (true) t = t + t; } catch (e) { echo(t.length + ' ' + e); }",
       "512 Text too long: the limit is 1000 characters"},
  };
  // A global limit: it also applies to every harness made before SetMaxValueSize restores the
  // default.
  SetMaxValueSize(1000);
  for (const Case& c : cases) {
    testing::ScriptHarness h;
    EXPECT_EQ(h.Run(c.script), c.result) << c.script;
  }
  SetMaxValueSize(kDefaultMaxValueSize);
}

}  // namespace
}  // namespace bv::script
