/*
 * Resolves paths named by pages to real files. Theme placeholders are replaced first. An
 * installation-relative path is made canonical and kept only when it stays under the canonical
 * installation folder. Percent escapes are decoded only when the result is valid UTF-8.
 */
#include "browser/content_path.h"

#include <string>

#include "base/ascii_text.h"
#include "library/script_path.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv {

namespace fs = std::filesystem;

UString ApplyPathPlaceholders(UStringView path, const ThemeValues& theme) {
  UString out(path);
  // Without "__" no placeholder can occur, so the replacement passes are skipped.
  if (out.find(u"__") == UString::npos) return out;
  out = ReplaceAllText(out, u"__SKINNAME__", theme.name);
  for (const auto& [key, value] : theme.settings) {
    // An empty key would turn into the pattern "____", so it is skipped.
    if (key.empty()) continue;
    out = ReplaceAllText(out, u"__" + key + u"__", value);
  }
  return out;
}

std::optional<fs::path> InstallationFile(UStringView path, UStringView installFolder) {
  const UString slashed = BackslashesToSlashes(path);
  const UString full = ExpandFileName(slashed, installFolder);
  const fs::path found = library::ResolveScriptPath(full);
  std::error_code ec;
  // canonical resolves ".." and symbolic links, and it fails on a missing file, so such paths give
  // nothing.
  const fs::path real = fs::canonical(found, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  const fs::path root = fs::canonical(fs::path(TextToUtf8(installFolder)), ec);
  if (ec) return std::nullopt;
  // Inside means below the root component by component, not merely sharing its prefix.
  auto file = real.begin();
  // Compares whole components. With root /opt/app, the file /opt/application/x fails at
  // "application".
  for (const fs::path& part : root) {
    if (file == real.end() || *file != part) return std::nullopt;
    ++file;
  }
  return real;
}

UString DecodePathEscapes(UStringView path) {
  if (path.find(u'%') == UStringView::npos) return UString(path);
  std::string bytes;
  size_t runStart = 0;
  // The bound ensures both hex digits exist; a "%" in the last two positions stays as text.
  for (size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] != u'%' || !IsAsciiHexDigit(path[i + 1]) || !IsAsciiHexDigit(path[i + 2])) continue;
    bytes += TextToUtf8(path.substr(runStart, i - runStart));
    bytes += static_cast<char>(HexDigitValue(path[i + 1]) * 16 + HexDigitValue(path[i + 2]));
    i += 2;
    runStart = i + 1;
  }
  bytes += TextToUtf8(path.substr(runStart));
  // Escapes that decode to invalid UTF-8 leave the whole path undecoded.
  if (!IsValidUtf8(bytes)) return UString(path);
  return Utf8ToText(bytes);
}

}  // namespace bv
