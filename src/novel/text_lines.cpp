/*
 * Filters chapter lines one by one. A line is dropped when its VisibleLength is at most 80, it is
 * no picture marker, and it either names a web address or carries one of the phrases sites use to
 * advertise themselves. JoinLines then joins the kept lines with CR LF and converts them from
 * UTF-8.
 */
#include "novel/text_lines.h"

#include <string_view>

#include "novel/dom_text.h"

namespace bv {

namespace {

// A plain ASCII test, so no UTF-8 byte of Chinese text counts as a letter or digit.
bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "www.site.com", "m.site.net", "site.cc/" and the like: letters, a dot, a known ending.
bool NamesWebAddress(std::string_view line) {
  if (line.find("http://") != std::string_view::npos ||
      line.find("https://") != std::string_view::npos ||
      line.find("www.") != std::string_view::npos)
    return true;
  for (std::string_view ending : {".com", ".net", ".org", ".cc", ".la", ".info", ".cn", ".tw",
                                  ".me", ".co", ".io", ".xyz", ".top", ".vip"}) {
    // Every occurrence of each ending is tried, because an early one may sit inside a word (".com"
    // in ".community") while a later one fits.
    for (size_t at = line.find(ending); at != std::string_view::npos;
         at = line.find(ending, at + 1)) {
      const size_t end = at + ending.size();
      const bool wordBefore = at > 0 && IsAsciiAlnum(line[at - 1]);
      const bool wordAfter = end < line.size() && IsAsciiAlnum(line[end]);
      // A letter or digit must precede the dot and none may follow the ending: "site.cc/" and
      // "site.cc" count, but ".cc" at line start and "site.ccx" do not.
      if (wordBefore && !wordAfter) return true;
    }
  }
  return false;
}

bool AsksToRememberSite(std::string_view line) {
  for (std::string_view phrase : {"一秒记住",
                                  "记住本站",
                                  "记住本书",
                                  "首发域名",
                                  "最快更新",
                                  "最新章节",
                                  "加入书签",
                                  "收藏本站",
                                  "本章未完",
                                  "点击下一页",
                                  "手机阅读",
                                  "手机用户请",
                                  "请收藏",
                                  "天才一秒",
                                  "免费阅读",
                                  "无弹窗",
                                  "全文阅读",
                                  "章节错误",
                                  "Please bookmark",
                                  "please bookmark",
                                  "read the latest chapters",
                                  "Read latest chapters"})
    if (line.find(phrase) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::vector<std::string> DropWatermarkLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  kept.reserve(lines.size());
  for (const std::string& line : lines) {
    const size_t length = VisibleLength(line);
    // Picture markers are kept even when their address names a site.
    const bool isMarker = line.starts_with("[img=");
    if (!isMarker && length <= 80 && (NamesWebAddress(line) || AsksToRememberSite(line))) continue;
    kept.push_back(line);
  }
  return kept;
}

UString JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    // The separator goes only between lines, so there is no trailing CR LF.
    if (!joined.empty()) joined += "\r\n";
    joined += line;
  }
  return Utf8ToText(joined);
}

}  // namespace bv
