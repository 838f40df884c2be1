/*
 * Expands "<!--{template NAME}-->" markers in HTML text. ExpandTemplates repeatedly takes the
 * first marker's name and loads the file through TemplateContent and FindTemplate. That file's own
 * markers are expanded one level deeper, and every copy of the marker is then replaced. Past
 * kDeepestExpanded, markers are rewritten to the "(notload)" form instead of being loaded.
 */
#include "browser/template_includes.h"

#include <optional>
#include <string>

#include "base/file_io.h"
#include "browser/file_text.h"
#include "text/match_content.h"
#include "text/replace_content.h"
#include "text/text_case.h"

namespace bv {

namespace {

constexpr int kDeepestExpanded = 3;

std::optional<std::filesystem::path> FindTemplate(UStringView written, const TemplateSite& site) {
  UString name(written);
  // A name without a dot gets ".htm", so "header" looks for "header.htm".
  if (name.find(u'.') == UString::npos) name += u".htm";
  name = ApplyPathPlaceholders(BackslashesToSlashes(name), site.theme);
  const UString& install = site.folders.installFolder;
  // A relative name is tried in the page's folder, then in the system folder's "view/", then under
  // the installation folder. A name starting with "/" is looked up only under the installation
  // folder.
  if (!name.starts_with(u"/")) {
    if (auto found = InstallationFile(site.pageFolder + u"/" + name, install)) return found;
    if (auto found = InstallationFile(site.folders.systemFolder + u"view/" + name, install))
      return found;
  }
  return InstallationFile(install + name, install);
}

UString TemplateContent(UStringView name, const TemplateSite& site, int depth) {
  const auto file = FindTemplate(name, site);
  std::string bytes;
  if (!file || !ReadWholeFile(*file, bytes)) return UString();
  UString text = DecodeFileText(bytes).text;
  // Nested markers are expanded at depth + 1, so a chain stops after three levels.
  if (PosText(kTemplateMarker, text) > 0) text = ExpandTemplates(text, site, depth + 1);
  return text;
}

}  // namespace

UString ExpandTemplates(UStringView source, const TemplateSite& site, int depth) {
  UString text(source);
  if (depth <= kDeepestExpanded) {
    for (;;) {
      const UString name = matchcontent(text, u"<!--{template (*)}-->");
      if (name.empty()) break;
      const UString marker = kTemplateMarker + name + u"}-->";
      // If matchcontent finds a name but the exact marker text is absent, replacing would change
      // nothing and the loop would never end.
      if (PosText(marker, text) == 0) break;  // a name the replacement would not find
      UString content = TemplateContent(name, site, depth);
      // A template holding its own marker would be inserted again and again.
      content = ReplaceAllText(content, marker, u"<!--{template(notload)" + name + u"}-->");
      // Replacing every copy removes this marker from the text, so the next pass finds a different
      // one or none.
      text = ReplaceAllText(text, marker, content);
    }
  } else if (PosText(kTemplateMarker, text) > 0) {
    // At depth 4 and beyond, markers stay in the text but are renamed so the browser and later
    // passes ignore them.
    text = replacecontent(text, u"<!--{template (*)}-->", u"<!--{template(notload)$1}-->");
  }
  return text;
}

}  // namespace bv
