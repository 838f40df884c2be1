#include <gtest/gtest.h>

#include "engine/convert.h"
#include "engine/script_harness.h"
#include "engine/source_reader.h"

namespace bv::script {
namespace {

// One rule tells the kinds apart for the runner and the interpreter alike; a text that is a
// "#language" script also has its directive taken by the reader, in that grammar.
TEST(SourceKind, OneRuleForEveryHost) {
  struct Case {
    const char16_t* text;
    SourceKind kind;
  };
  const Case cases[] = {
      {u"<?xml version=\"1.0\"?>", SourceKind::IntermediateForm},
      {u"\r\n\t \uFEFF\x01<?xml", SourceKind::IntermediateForm},  // blanks, a mark, a control
      {u"<?XML", SourceKind::Template},                           // the marker's case counts
      {u"#language pascal\r\nbegin end.", SourceKind::LanguageScript},
      {u"  #LANGUAGE basic\necho 1", SourceKind::LanguageScript},  // the word's does not
      {u"\uFEFF\x02#language c\necho(1);", SourceKind::LanguageScript},
      {u"#languag", SourceKind::Template},
      {u"<p><?= 1 ?></p>", SourceKind::Template},
      {u"", SourceKind::Template},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySource(c.text), c.kind) << U16ToUtf8(c.text);
    std::u16string language = u"js";
    const std::u16string rest = StripLanguageLine(c.text, language);
    EXPECT_EQ(language != u"js", c.kind == SourceKind::LanguageScript) << U16ToUtf8(c.text);
    EXPECT_EQ(rest.size(), std::u16string_view(c.text).size()) << "line numbers stay";
  }
  testing::ScriptHarness h;
  EXPECT_EQ(h.Run("\xEF\xBB\xBF  #LANGUAGE pascal\r\nbegin echo(7 div 2); end."), "3");
}

}  // namespace
}  // namespace bv::script
