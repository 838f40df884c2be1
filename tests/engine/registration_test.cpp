/*
 * Checks how host declaration texts become callable script functions. Every non-empty line of a
 * data file is parsed with ParseDeclaration and registered, either as a function row or as a
 * constructor of a host class. Each is then called from a script with only its required arguments,
 * and the recorded call must show the declared defaults for the rest. Further tests fix the
 * parser's tolerance for irregular texts, its refusal of malformed ones, write-back of var
 * parameters and compile-time argument-count errors. The static asserts make FunctionRow accept
 * only a reference to a real handler function.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/convert.h"
#include "engine/declaration.h"
#include "engine/interpreter.h"
#include "engine/names.h"
#include "engine/operators.h"

namespace bv::script {
namespace {

// An unreadable file yields an empty vector rather than an error; the size check in the caller is
// what then fails.
std::vector<std::string> RegistrationTexts() {
  std::ifstream in(BV_TEST_DATA_DIR "/engine/registrations.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Filled by Record on each call, so after a run it holds the last host call's name and arguments.
struct Recorded {
  std::u16string name;
  std::vector<Value> args;
};

// Copies exactly call.count arguments starting at call.args; the returned 1 is never checked by
// the test.
Value Record(HostCall& call, Recorded& seen) {
  seen.name = call.name;
  seen.args.assign(call.args, call.args + call.count);
  return Value(1);
}

// A row without a handler, or with a null one, does not compile.
static_assert(
    std::is_constructible_v<FunctionRow<Recorded>, std::u16string_view, decltype(Record)&>);
static_assert(!std::is_constructible_v<FunctionRow<Recorded>, std::u16string_view>);
static_assert(!std::is_constructible_v<FunctionRow<Recorded>, std::u16string_view, std::nullptr_t>);
// A function-pointer variable, which could hold null, is refused as well; only a reference to a
// function builds a row.
static_assert(!std::is_constructible_v<FunctionRow<Recorded>, std::u16string_view,
                                       Value (*)(HostCall&, Recorded&)>);

// Every declaration text the host registers must parse, register, and be callable with only
// its required arguments, the rest arriving as the declared defaults.
TEST(Registration, EveryHostDeclarationTextIsCallableWithDefaults) {
  std::vector<std::string> texts = RegistrationTexts();
  // Fails early when the data file is missing or short, instead of passing with nothing checked.
  ASSERT_GT(texts.size(), 200u);
  for (const std::string& text8 : texts) {
    // Attaches the declaration text to every failure reported inside this iteration.
    SCOPED_TRACE(text8);
    std::u16string text = Utf8ToText(text8);
    Declaration decl;
    ASSERT_NO_THROW(decl = ParseDeclaration(text));
    // A fresh interpreter per text keeps one registration's name from clashing with another's.
    Interpreter interp;
    Recorded seen;
    std::u16string script;
    std::u16string args;
    // For RequiredCount 2 this builds "var v0 = 0;\nvar v1 = 1;\n" and the argument list "v0,v1",
    // so the i-th required argument must arrive as the integer i.
    for (size_t i = 0; i < decl.RequiredCount(); ++i) {
      script += u"var v" + FormatInt(i) + u" = " + FormatInt(i) + u";\n";
      args += (i ? u"," : u"") + (u"v" + FormatInt(i));
    }
    // A constructor text is added as a method of a host class named TTest and reached through
    // "new"; only the first of the three handlers is given, the other two are null.
    if (decl.kind == Declaration::Kind::Constructor) {
      HostClass& cls = interp.AddClass(u"TTest", u"");
      cls.AddMethod(text);
      cls.SetHandlers([&seen](HostCall& call) { return Record(call, seen); }, nullptr, nullptr);
      script += u"var o = new TTest(" + args + u");";
    } else {
      const FunctionRow<Recorded> rows[] = {{text, Record}};
      interp.AddFunctions(rows, seen);
      script += decl.name + u"(" + args + u");";
    }
    interp.SetSource(script);
    ASSERT_TRUE(interp.Run()) << TextToUtf8(interp.ErrorMessage());
    // The handler receives the name in the form UpperName gives, not as written in the
    // declaration.
    EXPECT_EQ(seen.name, UpperName(decl.name));
    // The engine fills in omitted arguments, so the handler always sees one value per declared
    // parameter.
    ASSERT_EQ(seen.args.size(), decl.params.size());
    for (size_t i = 0; i < decl.params.size(); ++i) {
      if (i < decl.RequiredCount()) {
        EXPECT_EQ(ToInt32(seen.args[i]), static_cast<int32_t>(i));
      } else {
        // StrictEqual also compares kinds, so a default of '' must not arrive as 0 or as an empty
        // value of another kind.
        EXPECT_TRUE(StrictEqual(seen.args[i], decl.params[i].defaultValue)) << i;
      }
    }
  }
}

TEST(Registration, QuirksOfTheRegisteredTexts) {
  // A default without a type.
  Declaration d =
      ParseDeclaration(u"function zipfilelist(FilePath:string;Splitstr:='||'):variant;");
  ASSERT_EQ(d.params.size(), 2u);
  EXPECT_EQ(d.params[1].type, u"");
  EXPECT_EQ(d.params[1].defaultValue.RawText(), u"||");
  // An empty group before ")" and a default holding ";".
  d = ParseDeclaration(
      u"function analyzecontent(content:String='';absurl:string='';indexpre:integer=-1;):string;");
  // A ";" right before ")" adds no fourth, empty parameter.
  ASSERT_EQ(d.params.size(), 3u);
  EXPECT_EQ(d.params[2].defaultValue.RawInt(), -1);
  d = ParseDeclaration(
      u"function  pdrawtext(phandle:integer;fontNames:String='\u5FAE\u8F6F\u96C5\u9ED1;ms "
      u"sans serif'):boolean;");
  // The ";" inside the quoted default does not split the parameter list.
  EXPECT_EQ(d.params[1].defaultValue.RawText(), u"\u5FAE\u8F6F\u96C5\u9ED1;ms sans serif");
  // No result type, misspelt keyword, no parameter list, procedure with a result.
  EXPECT_EQ(
      ParseDeclaration(u"function _path(pathPreOrPath:string;FileOrDir:variant='')").resultType,
      u"");
  // The misspelt keyword "funtion" is still read as a function.
  EXPECT_EQ(ParseDeclaration(u"funtion ansistring(Source:String):ansistring").kind,
            Declaration::Kind::Function);
  EXPECT_TRUE(ParseDeclaration(u"function gettickcount:integer").params.empty());
  // A procedure keeps the result type it was written with.
  EXPECT_EQ(ParseDeclaration(u"procedure Clear():boolean;").resultType, u"boolean");
  // Shared types, var and const groups, multi-word types.
  d = ParseDeclaration(
      u"function sql_get_fields2(var arr1,arr2:array of string;queryHandle:integer=-1):integer");
  ASSERT_EQ(d.params.size(), 3u);
  // The var before a group applies to every name in it; queryHandle, after the ";", is a plain
  // value parameter.
  EXPECT_TRUE(d.params[0].byRef && d.params[1].byRef && !d.params[2].byRef);
  EXPECT_EQ(d.params[1].type, u"array of string");
  d = ParseDeclaration(
      u"function match(const aSource,aPattern:String;contact:string='||'):string;");
  EXPECT_TRUE(d.params[1].isConst);
  // Const on a group marks both names; only contact has a default, so two are required.
  EXPECT_EQ(d.RequiredCount(), 2u);
  // A parameter without default after one with a default is still required.
  EXPECT_EQ(ParseDeclaration(u"function explode(SplitStr:string='||';Source:string):ArrayString")
                .RequiredCount(),
            2u);
}

// Covers empty text, a keyword alone, an unknown keyword, an unclosed list, an unclosed quote,
// trailing words and "=" with no value, each raising ScriptError.
TEST(Registration, MalformedTextsAreRefused) {
  for (const char16_t* bad :
       {u"", u"function", u"variable x:integer", u"function f(a:integer",
        u"function f(a:integer='x):integer", u"function f() junk", u"function f(a=):integer"}) {
    EXPECT_THROW(ParseDeclaration(bad), ScriptError) << TextToUtf8(bad);
  }
}

// Writes the fixed array [1, 2] into the first argument whatever it held; through a var parameter
// that reaches the caller's variable.
Value SortedPair(HostCall& call, Interpreter&) {
  call.Arg(0) = Value::FromArray({Value(1), Value(2)});
  return Value();
}

Value Nothing(HostCall&, Interpreter&) {
  return Value();
}

TEST(Registration, VarParametersWriteBack) {
  Interpreter interp;
  const FunctionRow<Interpreter> rows[] = {
      {u"procedure intsort(var arr:array of integer);", SortedPair}};
  interp.AddFunctions(rows, interp);
  interp.AddVariable(u"out", u"string", Value());
  // After intsort(a), a is [1, 2], so out becomes "1-2"; the second call passes a literal, which
  // must run without error even though nothing can take the write-back.
  interp.SetSource(u"var a = [2, 1]; intsort(a); out = a[0] + '-' + a[1]; intsort([5]);");
  ASSERT_TRUE(interp.Run()) << TextToUtf8(interp.ErrorMessage());
  EXPECT_EQ(ToText(interp.GetVariable(u"out")), u"1-2");
}

// Both errors come from Compile, before any code runs.
TEST(Registration, ArgumentCountIsCheckedAtCompileTime) {
  Interpreter interp;
  const FunctionRow<Interpreter> rows[] = {
      {u"function f(a:integer;b:integer=2):integer;", Nothing}};
  interp.AddFunctions(rows, interp);
  interp.SetSource(u"f();");
  EXPECT_FALSE(interp.Compile());
  EXPECT_EQ(interp.ErrorMessage(), u"Not enough actual parameters for 'f'");
  interp.SetSource(u"\n  f(1, 2, 3);");
  EXPECT_FALSE(interp.Compile());
  EXPECT_EQ(interp.ErrorPos(), u"2:3");
}

}  // namespace
}  // namespace bv::script
