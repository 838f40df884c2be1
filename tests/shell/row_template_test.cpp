// Rows put into a template: placeholders by column name in any case, others kept, values never
// searched again.
#include "shell/row_template.h"

#include <gtest/gtest.h>

namespace bv::shell {
namespace {

TEST(RowTemplate, PlaceholdersByColumnName) {
  const std::vector<UString> names{u"id", u"Title"};
  struct Case {
    const char16_t* rowTemplate;
    std::vector<UString> values;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"<li id=#ID#>#TITLE#</li>", {u"7", u"a"}, u"<li id=7>a</li>"},
      {u"#title#|#Title#|#NONE#|##|#", {u"7", u"x"}, u"x|x|#NONE#|##|#"},
      // "#1 #ID#": the first "#" starts no placeholder, the next one does.
      {u"#1 #ID#", {u"7", u"x"}, u"#1 7"},
      // A value holding a placeholder or markup goes in as it is.
      {u"#TITLE#;#ID#", {u"#ID#", u"<b>&"}, u"<b>&;#ID#"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillRowTemplate(c.rowTemplate, names, c.values), c.text) << TextToUtf8(c.rowTemplate);
}

}  // namespace
}  // namespace bv::shell
