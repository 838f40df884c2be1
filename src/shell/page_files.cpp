/*
 * Maps bv: addresses to files under the installation folder and reads them for the scheme's
 * content provider. PageFilePath strips the scheme, query and fragment, rejects any remaining
 * colon, resolves both root and target to canonical paths, and accepts only a regular file whose
 * canonical path lies inside the canonical root. PageFileContent applies it with the application
 * path.
 */
#include "shell/page_files.h"

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "library/script_path.h"
#include "text/app_path.h"

namespace bv::shell {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, so "/opt/app/x" is inside "/opt/app" but "/opt/apple" is not.
bool IsInside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing "/" of a folder
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> PageFilePath(UStringView url, const fs::path& root) {
  if (!url.starts_with(u"bv:")) return std::nullopt;
  UString path(url.substr(3));
  // Example: "bv:/pages/a.htm?x=1" becomes "/pages/a.htm", then "pages/a.htm" once the leading
  // slashes are dropped.
  path = path.substr(0, path.find_first_of(u"?#"));
  // "bv:SQL:..." and other "bv:WORD:" forms are not files; neither are drive paths.
  if (path.find(u':') != UString::npos) return std::nullopt;
  path = BackslashesToSlashes(path);
  const size_t start = path.find_first_not_of(u'/');
  if (start == UString::npos || TrimText(path).empty()) return std::nullopt;
  path.erase(0, start);

  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path named = library::ResolveScriptPath(base.u16string() + u"/" + path);
  const fs::path real = fs::canonical(named, ec);
  if (ec || !IsInside(real, base) || !fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

void PageFileContent(const UString& url, std::string& content) {
  const std::optional<fs::path> file = PageFilePath(url, fs::path(TextToUtf8(AppPath())));
  if (!file) return;
  std::string bytes;
  // `content` is assigned only when a file was found and read whole.
  if (ReadWholeFile(*file, bytes)) content = std::move(bytes);
}

}  // namespace bv::shell
