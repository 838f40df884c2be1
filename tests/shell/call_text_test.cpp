// Call texts one page hands to another: which are plain calls, and the arguments they carry.
#include "shell/call_text.h"

#include <gtest/gtest.h>

namespace bv::shell {
namespace {

struct ArgumentCase {
  const char16_t* text;
  std::vector<UString> args;
};

TEST(CallText, ArgumentsAsScanned) {
  const ArgumentCase cases[] = {
      // Quotes of either kind, with the other kind inside and commas kept.
      {u"f(1, 'a,b', 'c\\'d')", {u"1", u"a,b", u"c'd"}},
      {u"f(\"it's\", 'say \"hi\"')", {u"it's", u"say \"hi\""}},
      // Escapes: \t \n \r and quotes; any other character keeps its backslash.
      {u"f('a\\tb\\nc\\rd', 'x\\\\y\\q')", {u"a\tb\nc\rd", u"x\\\\y\\q"}},
      // A doubled closing quote is one quote character.
      {u"f('it''s')", {u"it's"}},
      // A blank right after "(" hides a bare first argument; f() has one empty argument.
      {u"f( 1)", {}},
      {u"f()", {u""}},
      {u"f(1,,2)", {u"1", u"", u"2"}},
      // Bare arguments keep their blanks up to the comma; nothing becomes a number.
      {u"f(1 , x y,3)", {u"1 ", u"x y", u"3"}},
      {u"f(a, 'b')", {u"a", u"b"}},
      // An unclosed quote takes the rest; no "(" means no arguments.
      {u"f('open", {u"open"}},
      {u"f", {}},
  };
  for (const ArgumentCase& c : cases)
    EXPECT_EQ(ParseCallArguments(c.text), c.args) << TextToUtf8(c.text);
}

TEST(CallText, OnlyOneCallIsCalledDirectly) {
  EXPECT_TRUE(IsSingleCall(u"f(1, 'a')"));
  EXPECT_TRUE(IsSingleCall(u"$f_1(x) ;;"));
  EXPECT_TRUE(IsSingleCall(u"f((1), g(2))"));
  EXPECT_FALSE(IsSingleCall(u"a(); b();"));
  EXPECT_FALSE(IsSingleCall(u"f(';')"));
  EXPECT_FALSE(IsSingleCall(u"f(1); "));
  EXPECT_FALSE(IsSingleCall(u"f(1) + 2"));
  EXPECT_EQ(CallTextFunctionName(u" show (1)"), u"show");
}

}  // namespace
}  // namespace bv::shell
