/*
 * Turns a bv: address into response bytes. PageContent takes the kind from the text between "bv:"
 * and the next colon, ignoring the query. "SQL" goes to SqlContent, an address with no kind goes
 * to FileContent, and any other kind gives empty bytes. FileContent resolves a file inside the
 * installation folder and expands template includes only when the file contains a marker.
 */
#include "browser/page_content.h"

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "browser/file_text.h"
#include "browser/sql_content.h"
#include "browser/template_includes.h"
#include "text/pattern.h"
#include "text/text_case.h"

namespace bv {

namespace {

UStringView BeforeQuery(UStringView text) {
  // When neither '?' nor '#' occurs, both finds give npos and the whole text is kept.
  return text.substr(0, std::min(text.find(u'?'), text.find(u'#')));
}

std::string FileContent(UStringView url, const ContentSite& site) {
  UString path = match(url, u"bv:(*)");
  const size_t firstKept = path.find_first_not_of(u'/');
  path.erase(0, firstKept == UString::npos ? path.size() : firstKept);
  if (TrimText(path).empty()) return std::string();
  path = DecodePathEscapes(BeforeQuery(path));
  if (PosText(u"__BACKGROUND__", path) > 0) {
    path = site.theme.backgroundPath;
  } else {
    path = ApplyPathPlaceholders(path, site.theme);
  }
  const auto file = InstallationFile(path, site.folders.installFolder);
  std::string bytes;
  if (!file || !ReadWholeFile(*file, bytes)) return std::string();
  // A UTF-16 byte-order mark means the ASCII marker cannot be found by a byte search, so such
  // files are always decoded first.
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  // Files without a marker are returned exactly as read, keeping their encoding.
  if (!utf16 && bytes.find("<!--{template") == std::string::npos) return bytes;
  FileText page = DecodeFileText(bytes);
  if (utf16 && page.text.find(u"<!--{template") == UString::npos) return bytes;
  const TemplateSite templates{site.folders, site.theme, Utf8ToText(file->parent_path().string())};
  page.text = ExpandTemplates(page.text, templates);
  // The expanded text is written back in the encoding that DecodeFileText found.
  return EncodeFileText(page);
}

}  // namespace

std::string PageContent(UStringView url, const ContentSite& site) {
  if (!url.starts_with(u"bv:")) return std::string();
  UString kind = match(BeforeQuery(url), u"bv:(*):");
  std::erase(kind, u'/');
  if (EqualsAsciiNoCase(kind, u"SQL")) {
    UString error;
    std::string bytes = SqlContent(url, site.folders, &error);
    if (!error.empty() && site.log) site.log(error);
    return bytes;
  }
  if (!kind.empty()) return std::string();
  return FileContent(url, site);
}

}  // namespace bv
