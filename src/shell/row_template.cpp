/*
 * Fills one row of a template by scanning from one hash to the next. The text between two hashes
 * is compared with the column names without regard to ASCII case, and when names repeat the last
 * equal one wins.
 */
#include "shell/row_template.h"

#include "base/ascii_text.h"

namespace bv::shell {

UString FillRowTemplate(UStringView rowTemplate, const std::vector<UString>& names,
                        const std::vector<UString>& values) {
  UString out;
  size_t i = 0;
  while (i < rowTemplate.size()) {
    const size_t open = rowTemplate.find(u'#', i);
    if (open == UStringView::npos) break;
    const size_t close = rowTemplate.find(u'#', open + 1);
    if (close == UStringView::npos) break;
    const UStringView name = rowTemplate.substr(open + 1, close - open - 1);
    size_t column = names.size();
    for (size_t c = 0; c < names.size() && !name.empty(); ++c)
      if (EqualsAsciiNoCase(names[c], name)) column = c;
    if (column == names.size()) {
      // Not a column: keep the "#" and let the second one start the next placeholder.
      out.append(rowTemplate.substr(i, close - i));
      i = close;
      continue;
    }
    out.append(rowTemplate.substr(i, open - i));
    // A column with no value in this row drops the placeholder and leaves nothing in its place.
    if (column < values.size()) out += values[column];
    i = close + 1;
  }
  // A lone "#" with no partner, and the text after it, are copied as they are.
  out.append(rowTemplate.substr(std::min(i, rowTemplate.size())));
  return out;
}

}  // namespace bv::shell
