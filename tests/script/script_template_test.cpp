#include "script/script_template.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

TEST(PrepareTemplate, IslandsExpressionsAndLanguages) {
  struct Case {
    const char16_t* source;
    const char16_t* script;
  } cases[] = {
      // Without a line that chooses the grammar no line is added (the runner's js applies), so
      // line numbers of errors are those of the template.
      {u"a<?=x;?>b", u"echo(\"a\");echo(x);echo(\"b\");"},
      // A first line that chooses the grammar becomes the directive line, with its line end.
      {u"<?#language pascal?>\r\nit's<?=x ; ;?>", u"#language pascal\r\necho('it''s');echo(x);"},
      {u"<?#language pascal?>\nit's", u"#language pascal\necho('it''s');"},
      {u"<?#Language Basic ?>\n<?x = 1?>", u"#language basic\nx = 1"},
      {u"\r\n<?#language c?>\r\n", u"\r\n#language c\r\n"},
      // An unknown grammar falls back to js; the directive line still goes.
      {u"<?#language cobol?>\r\nx", u"#language js\r\necho(\"x\");"},
      // No island at all: the whole text is one output statement.
      {u"say \"hi\"", u"echo(\"say \"\"hi\"\"\");"},
      // "<?" without "?>": everything from there on is literal text.
      {u"a<?b?>c<?d", u"echo(\"a\");becho(\"c<?d\");"},
      // Line breaks stay line breaks of the script and become character codes in the text.
      {u"1\r\n2<?f();?>", u"echo(\"1\"+\r\n#13#10\"2\");f();"},
      {u"1\n2", u"echo(\"1\"+\n#10\"2\");"},
      // Backslashes stay backslashes where they would start an escape.
      {u"a\\n", u"echo(\"a\\\\n\");"},
      {u"<?#language pascal?>\r\na\\n", u"#language pascal\r\necho('a\\n');"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrepareTemplate(c.source), c.script) << TextToUtf8(c.source);
}

}  // namespace
}  // namespace bv
