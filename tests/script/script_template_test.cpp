#include "script/script_template.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

TEST(PrepareTemplate, IslandsExpressionsAndLanguages) {
  struct Case {
    const char16_t* source;
    const char16_t* script;
  } cases[] = {
      {u"a<?=x;?>b", u"#language js\r\necho(\"a\");echo(x);echo(\"b\");"},
      {u"<?#language pascal?>\r\nit's<?=x ; ;?>", u"#language pascal\r\necho('it''s');echo(x);"},
      // An unknown grammar falls back to js; the directive line still goes.
      {u"<?#language cobol?>\r\nx", u"#language js\r\necho(\"x\");"},
      // No island at all: the whole text is one output statement.
      {u"say \"hi\"", u"#language js\r\necho(\"say \"\"hi\"\"\");"},
      // "<?" without "?>": everything from there on is literal text.
      {u"a<?b?>c<?d", u"#language js\r\necho(\"a\");becho(\"c<?d\");"},
      // Line breaks stay line breaks of the script and become character codes in the text.
      {u"1\r\n2<?f();?>", u"#language js\r\necho(\"1\"+\r\n#13#10\"2\");f();"},
      {u"1\n2", u"#language js\r\necho(\"1\"+\n#10\"2\");"},
      // Backslashes stay backslashes where they would start an escape.
      {u"a\\n", u"#language js\r\necho(\"a\\\\n\");"},
      {u"<?#language pascal?>\r\na\\n", u"#language pascal\r\necho('a\\n');"},
      {u"", u"#language js\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrepareTemplate(c.source), c.script) << TextToUtf8(c.source);
}

}  // namespace
}  // namespace bv
