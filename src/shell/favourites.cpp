/*
 * Reads and rewrites the favourites file as whole text. ReadFavourites splits it into entries, and
 * AddFavourite reads that list, replaces or appends one entry, then writes every line back.
 */
#include "shell/favourites.h"

#include <algorithm>
#include <string>

#include "base/file_io.h"
#include "text/app_path.h"

namespace bv::shell {

namespace {

// Tabs and line breaks would break the line format.
UString OneLine(UStringView text) {
  UString out(text);
  std::replace_if(
      out.begin(), out.end(), [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; },
      u' ');
  return out;
}

}  // namespace

std::filesystem::path FavouritesFile() {
  return std::filesystem::path(TextToUtf8(AppPath())) / "system/data/favorites.txt";
}

// A missing or unreadable file gives an empty list. A line without a tab, or with nothing after
// its first tab, is skipped, and the address is everything after that first tab.
std::vector<Favourite> ReadFavourites(const std::filesystem::path& file) {
  std::vector<Favourite> list;
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return list;
  size_t start = 0;
  while (start < bytes.size()) {
    // The last line may lack a newline: find then gives npos, and min clamps it to the end.
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 == line.size()) continue;
    list.push_back({Utf8ToText(line.substr(0, tab)), Utf8ToText(line.substr(tab + 1))});
  }
  return list;
}

bool AddFavourite(const std::filesystem::path& file, const Favourite& favourite) {
  const Favourite added{OneLine(favourite.title), OneLine(favourite.url)};
  if (added.url.empty()) return false;
  std::vector<Favourite> list = ReadFavourites(file);
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const Favourite& f) { return f.url == added.url; });
  if (same != list.end())
    same->title = added.title;
  else
    list.push_back(added);
  std::string bytes;
  for (const Favourite& f : list)
    bytes += TextToUtf8(f.title) + "\t" + TextToUtf8(f.url) + "\n";
  std::error_code error;
  // A failure to create the folder is ignored here; the write then decides the result.
  std::filesystem::create_directories(file.parent_path(), error);
  return WriteWholeFile(file, bytes);
}

}  // namespace bv::shell
