// Server-side includes in served HTML: "<!--{template NAME}-->" is replaced by the file NAME
// names, three levels deep; markers deeper than that are left as neutralised comments
// ("<!--{template(notload)NAME}-->").
#pragma once

#include "base/ustring.h"
#include "browser/content_path.h"

namespace bv {

inline constexpr char16_t kTemplateMarker[] = u"<!--{template ";

struct TemplateSite {
  ContentFolders folders;
  ThemeValues theme;
  UString pageFolder;  // the folder of the page being served
};

// The markers of `text` expanded; `depth` 1 for a served page. A template that cannot be found
// (or lies outside the installation folder) is replaced by nothing.
UString ExpandTemplates(UStringView text, const TemplateSite& site, int depth = 1);

}  // namespace bv
