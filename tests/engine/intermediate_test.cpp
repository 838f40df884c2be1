#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/intermediate_form.h"
#include "engine/script_harness.h"

namespace bv::script {
namespace {

std::u16string FormOf(const std::string& source, const char16_t* language = u"js") {
  testing::ScriptHarness h;
  h.interp.SetLanguage(language);
  h.interp.SetSource(Utf8ToU16(source));
  std::u16string form;
  EXPECT_TRUE(h.interp.CompileToIntermediate(form)) << U16ToUtf8(h.interp.ErrorMessage());
  return form;
}

TEST(IntermediateForm, BeginsWithXmlAndKeepsTextsExactly) {
  std::u16string form = FormOf(
      "echo('<&>\"' + #0 + #13#10 + #55357#56832 + #55357 + 'x' + 1.5e300 + "
      "-9223372036854775807);");
  EXPECT_EQ(form.substr(0, 5), u"<?xml");
  testing::ScriptHarness h;
  EXPECT_EQ(h.Run(U16ToUtf8(form)), h.Run("echo('<&>\"' + #0 + #13#10 + #55357#56832 + #55357 + "
                                          "'x' + 1.5e300 + -9223372036854775807);"));
  // the lone surrogate survives a trip through UTF-8, as when the form is saved to a file
  EXPECT_EQ(Utf8ToU16(U16ToUtf8(form)), form);
}

TEST(IntermediateForm, ErrorsKeepTheirPositionAndUnit) {
  auto run = [](const std::u16string& source) {
    testing::ScriptHarness h;
    h.interp.SetLanguage(u"pascal");
    h.interp.SetUnitLoader([](const std::u16string& name) -> std::u16string {
      if (name == u"lib.pas") return u"procedure fail;\nbegin\n  raise 'in unit';\nend;";
      return u"";
    });
    h.interp.SetSource(source);
    EXPECT_FALSE(h.interp.Run());
    return U16ToUtf8(h.interp.ErrorUnit() + u" " + h.interp.ErrorPos() + u" " +
                     h.interp.ErrorMessage());
  };
  std::u16string source = u"uses 'lib.pas';\nbegin\n  echo(1);\n  fail;\nend.";
  testing::ScriptHarness h;
  h.interp.SetLanguage(u"pascal");
  h.interp.SetUnitLoader([](const std::u16string&) -> std::u16string {
    return u"procedure fail;\nbegin\n  raise 'in unit';\nend;";
  });
  h.interp.SetSource(source);
  std::u16string form;
  ASSERT_TRUE(h.interp.CompileToIntermediate(form));
  EXPECT_EQ(run(source), "lib.pas 3:3 in unit");
  EXPECT_EQ(run(form), "lib.pas 3:3 in unit");
}

// Each grammar's include form goes through the unit loader; an error inside the unit names it.
TEST(Units, AnErrorInsideAUnitNamesThatUnit) {
  struct Case {
    const char16_t* language;
    const char16_t* main;
    const char16_t* unit;
    const char* position;
  };
  const Case cases[] = {
      {u"js", u"import \"bad.unit\";\necho(1);", u"var a = 1;\nvar = 2;", "2:5"},
      {u"pascal", u"uses 'bad.unit';\nbegin end.", u"var a: integer;\nbegin a := ; end;", "2:12"},
      {u"c", u"#include \"bad.unit\"\necho(1);", u"int a = 1;\nint b = ;", "2:9"},
      {u"basic", u"Imports \"bad.unit\"\necho 1", u"Dim a\na = ", "2:5"},
  };
  for (const Case& c : cases) {
    testing::ScriptHarness h;
    h.interp.SetLanguage(c.language);
    std::vector<std::u16string> asked;
    h.interp.SetUnitLoader([&](const std::u16string& name) {
      asked.push_back(name);
      return std::u16string(c.unit);
    });
    h.interp.SetSource(c.main);
    EXPECT_FALSE(h.interp.Compile()) << U16ToUtf8(c.language);
    EXPECT_EQ(h.interp.ErrorUnit(), u"bad.unit") << U16ToUtf8(c.language);
    EXPECT_EQ(U16ToUtf8(h.interp.ErrorPos()), c.position) << U16ToUtf8(c.language);
    EXPECT_EQ(asked, std::vector<std::u16string>{u"bad.unit"});
  }
}

TEST(Units, AUnitMayBeWrittenInAnotherGrammar) {
  testing::ScriptHarness h;
  h.interp.SetLanguage(u"basic");
  h.interp.SetUnitLoader([](const std::u16string&) -> std::u16string {
    return u"#language pascal\r\nfunction twice(x: integer): integer; begin Result := x * 2; end;";
  });
  EXPECT_EQ(h.Run("Imports \"p.pas\"\necho twice(21)"), "42");
}

// A unit without a "#language" line is read in the grammar of the text that imports it, not in
// the instance's language setting; the form records every unit's grammar and the script's, so
// the script loaded from it knows the grammar it was written in.
TEST(Units, AUnitWithoutALanguageLineTakesItsIncludersGrammar) {
  testing::ScriptHarness h;
  h.interp.SetLanguage(u"js");
  h.interp.SetUnitLoader([](const std::u16string& name) -> std::u16string {
    if (name == u"p.pas")
      return u"uses 'q.pas';\r\nfunction twice(x: integer): integer;"
             u" begin Result := thrice(x) div 3 * 2; end;";
    if (name == u"q.pas")
      return u"function thrice(x: integer): integer; begin Result := x * 3; end;";
    return u"#language basic\r\nFunction half(x)\r\n Return x \\ 2\r\nEnd Function";
  });
  const std::string source =
      "#language pascal\r\nuses 'p.pas', 'b.vb';\r\nbegin echo(twice(21) + half(7)); end.";
  EXPECT_EQ(h.Run(source), "45");
  EXPECT_EQ(h.interp.Grammar(), u"pascal");
  std::u16string form;
  ASSERT_TRUE(h.interp.CompileToIntermediate(form));
  for (const char16_t* tag :
       {u"<unit name=\"\" grammar=\"pascal\">", u"<unit name=\"p.pas\" grammar=\"pascal\">",
        u"<unit name=\"q.pas\" grammar=\"pascal\">", u"<unit name=\"b.vb\" grammar=\"basic\">"}) {
    EXPECT_NE(form.find(tag), std::u16string::npos) << U16ToUtf8(tag);
  }
  testing::ScriptHarness later;  // language js, no unit loader
  later.interp.SetSource(form);
  EXPECT_EQ(later.Run(U16ToUtf8(form)), "45");
  EXPECT_EQ(later.interp.Grammar(), u"pascal");
  // A form written before grammars were recorded loads too; its grammar is the setting's.
  std::u16string old = form;
  for (const char16_t* attribute : {u" grammar=\"pascal\"", u" grammar=\"basic\""}) {
    for (size_t at; (at = old.find(attribute)) != std::u16string::npos;)
      old.erase(at, std::u16string_view(attribute).size());
  }
  testing::ScriptHarness older;
  older.interp.SetLanguage(u"c");
  EXPECT_EQ(older.Run(U16ToUtf8(old)), "45");
  EXPECT_EQ(older.interp.Grammar(), u"c");
}

TEST(IntermediateForm, DamagedTextGivesACompileErrorNeverACrash) {
  std::u16string form = FormOf(
      "function f(a, b = [1, 'x']) { try { return a[0] + b; } catch (e) { throw e; } "
      "finally { } } var i = 0; for (i = 0; i < 3; i++) { switch (i) { case 1: break; "
      "default: i += 0; } } echo(f([2]) + (i > 1 ? 'y' : 'n') + -i + !i);",
      u"js");
  ASSERT_FALSE(form.empty());
  // Every cut before the closing tag is damage; only the last line end may go.
  const size_t footer = form.rfind(u"</bvscript>");
  for (size_t cut = 0; cut < form.size(); ++cut) {
    testing::ScriptHarness h;
    h.interp.SetSource(form.substr(0, cut));
    const bool loaded = h.interp.Compile();
    if (cut < 5) continue;  // not yet "<?xml": a script of another kind
    if (cut < footer + 11) {
      EXPECT_FALSE(loaded) << "cut at " << cut;
      EXPECT_EQ(h.interp.ErrorMessage(), u"Damaged intermediate form") << "cut at " << cut;
    } else {
      EXPECT_TRUE(loaded) << "cut at " << cut;
    }
  }
  // A changed character either makes the form damaged (or no valid program), or gives a form
  // that the writer itself writes (blanks around it aside): nothing the loader accepts goes
  // unnoticed.
  auto trimmed = [](std::u16string text) {
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n'))
      text.pop_back();
    return text;
  };
  int refused = 0;
  for (size_t at = 60; at < form.size(); ++at) {
    for (char16_t c : {u'0', u'1', u'9', u' ', u'c', u'B', u'-', u'&'}) {
      if (form[at] == c) continue;
      std::u16string bad = form;
      bad[at] = c;
      testing::ScriptHarness h;
      h.interp.SetSource(bad);
      std::u16string again;
      if (!h.interp.CompileToIntermediate(again)) {
        EXPECT_FALSE(h.interp.ErrorMessage().empty());
        ++refused;
        continue;
      }
      EXPECT_EQ(trimmed(again), trimmed(bad))
          << "accepted at " << at << ": " << U16ToUtf8(bad.substr(at, 20));
    }
  }
  EXPECT_GT(refused, 0);
}

// Version 2, by hand: each refused payload next to the one it spoils, which loads and runs.
// '@' is an empty text (the unit's name) or a count of 1, "eDA" a statement at 1:1, '?' the
// same position again or 0, "Hecho" a new text of 4 characters, "I?I" the integer 5.
TEST(IntermediateForm, HostileShapesAreRefused) {
  struct Case {
    const char16_t* good;
    const char* output;
    const char16_t* bad;
    const char* why;
  };
  const Case cases[] = {
      {u"@@eDAc?n?Hecho@I?I", "5", u"@@eDAc?I?I@I?I", "a call of a number"},
      {u"@BvDAA?Bx_e?=??n?AI?Ae?c?n?Hecho@n?A", "1", u"@BvDAA?Bx_e?=??I??I?Ae?c?n?Hecho@n?A",
       "assignment to a number"},
      {u"@@eDAc?n?Hecho@BAI?A??I?A??I?A", "3", u"@@eDAc?n?Hecho@BBI?A??I?A??I?A",
       "a chain that claims more links than it has"},
      {u"@?", "", u"@7777777777777~", "a count far beyond the text"},
      {u"@@eDAc?n?Hecho@S?Da&L", "a\r", u"@@eDAc?n?Hecho@S?D&)`&L", "an escape that is not needed"},
      {u"@@eDAc?n?Hecho@S?A", "echo", u"@@eDAc?n?Hecho@S?Hecho", "a text written out twice"},
      {u"@@eDAc?n?Hecho@I?I", "5", u"@@eDAc@An?Hecho@I?I", "a line change of 0"},
      {u"@@eDAc?n?Hecho@I?I", "5", u"@@eDAc?n?Hecho@I?(I", "a number with a leading zero"},
  };
  const std::u16string open =
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bvscript version=\"2\">\r\n<unit "
      u"name=\"\">";
  const std::u16string close = u"</unit>\r\n</bvscript>\r\n";
  for (const Case& c : cases) {
    testing::ScriptHarness good;
    EXPECT_EQ(good.Run(U16ToUtf8(open + c.good + close)), c.output) << c.why;
    testing::ScriptHarness bad;
    bad.interp.SetSource(open + c.bad + close);
    EXPECT_FALSE(bad.interp.Compile()) << c.why;
    EXPECT_EQ(bad.interp.ErrorMessage(), u"Damaged intermediate form") << c.why;
  }
  std::u16string deep = open + u"@@eDA";
  for (int i = 0; i < 100000; ++i)
    deep += u"u??";
  testing::ScriptHarness h;
  h.interp.SetSource(deep + u"I??" + close);
  EXPECT_FALSE(h.interp.Compile());
}

// Forms of the first version (decimal numbers, absolute positions) are still read.
TEST(IntermediateForm, HostileShapesOfTheFirstVersionAreRefused) {
  const std::u16string header =
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bvscript version=\"1\">\r\n<unit "
      u"name=\"\">0 ";
  const char16_t* bodies[] = {
      u"1 e1 1 c1 1 L1 1 I5 0 ",            // a call of a number
      u"1 e1 1 =1 1 09 L1 1 I1 L1 1 I2 ",   // assignment to a number
      u"1 e1 1 B3 L1 1 I1 1 1 0 L1 1 I2 ",  // a chain that claims more links than it has
      u"999999999 ",                        // a count far beyond the text
      u"1 e1 1 L1 1 S5 ab&#99999999;",      // an entity out of range
  };
  for (const char16_t* body : bodies) {
    testing::ScriptHarness h;
    h.interp.SetSource(header + body + u"</unit>\r\n</bvscript>\r\n");
    EXPECT_FALSE(h.interp.Compile()) << U16ToUtf8(body);
  }
  std::u16string deep = header + u"1 e1 1 ";
  for (int i = 0; i < 100000; ++i)
    deep += u"u1 1 0 0 ";
  testing::ScriptHarness h;
  h.interp.SetSource(deep);
  EXPECT_FALSE(h.interp.Compile());
}

TEST(CompileDirective, IsRemovedAndSavesTheFormLowerCased) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bv_complie_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string target = (dir / "Saved.XML").string();
  testing::ScriptHarness h;
  std::string source = "#language pascal\r\n#COMPLIE  " + target + " \r\nbegin echo('x'); end.";
  EXPECT_EQ(h.Run(source), "x");
  std::ifstream in(dir / "saved.xml", std::ios::binary);
  ASSERT_TRUE(in) << "the path is lower-cased";
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.substr(0, 5), "<?xml");
  testing::ScriptHarness later;
  EXPECT_EQ(later.Run(saved), "x");
  std::filesystem::remove_all(dir);

  // Not at a line start, it is ordinary text (here: a syntax error).
  EXPECT_EQ(h.Run("echo(1); #complie x.xml"), "error 1:10: Unexpected character");
}

TEST(CompileDirective, TakeCompileDirective) {
  std::u16string text = u"a\r\n#Complie C:\\Dir\\X.Xml\r\nb";
  EXPECT_EQ(TakeCompileDirective(text), u"c:\\dir\\x.xml");
  EXPECT_EQ(text, u"a\r\n\r\nb");
  std::u16string none = u"#complie first-line.xml";
  EXPECT_EQ(TakeCompileDirective(none), u"");
}

}  // namespace
}  // namespace bv::script
