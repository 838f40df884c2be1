/*
 * Parses advertisement rule files into TFilterItem lists and tests URLs against them.
 * ParseFilterRules cuts out each <filter> block with matchcontent wildcard patterns, and
 * ParseBlock turns the block's tags into lists. TFilterFile::LoadRules reads a file again only
 * when its stamp (nanosecond modification time and size) moves, retrying failed reads. UrlInList
 * is the single matching test that the rule set builds on.
 */
#include "browser/filter_rules.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "text/charset.h"
#include "text/match_content.h"
#include "text/text_case.h"

namespace bv {

namespace {

// Up to four reads, 100 ms apart, before ReadRuleText gives empty text.
constexpr int kReadAttempts = 4;
constexpr auto kReadRetryDelay = std::chrono::milliseconds(100);

// Pieces between the separators, none dropped: an empty text gives one empty piece.
std::vector<UString> SplitAt(UStringView text, UStringView separator) {
  std::vector<UString> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != UStringView::npos;
       at = text.find(separator, start)) {
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // The last piece is always added, so "a;b;" gives "a", "b" and an empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

UString TagContent(UStringView block, UStringView tag) {
  // For the tag "domain" the pattern is "<domain>(*)</domain>", and its capture is trimmed.
  const UString pattern = u"<" + UString(tag) + u">(*)</" + UString(tag) + u">";
  return TrimText(matchcontent(block, pattern));
}

// An URL list of one entry per line; "*" always becomes a capture hole, so a lone "*" is a
// pattern there (unlike in the domain list).
std::vector<UString> UrlLines(UStringView block, UStringView tag) {
  // Stars become capture holes before the split, and CRLF is folded to LF so each line becomes
  // exactly one entry.
  UString text = StringReplaceAll(TagContent(block, tag), u"*", u"(*)");
  text = StringReplaceAll(text, u"\r\n", u"\n");
  return SplitAt(text, u"\n");
}

TFilterItem ParseBlock(UStringView block) {
  TFilterItem rule;
  UString domains = TagContent(block, u"domain");
  // A lone "*" is kept as it is so UrlInList treats it as match-all; every other star becomes a
  // capture hole.
  if (domains != u"*") domains = StringReplaceAll(domains, u"*", u"(*)");
  rule.Domains = SplitAt(domains, u";");
  rule.ExcludeUrls = UrlLines(block, u"excludeurls");
  rule.IncludeUrls = UrlLines(block, u"includeurls");
  // An empty replaceurls tag means the rule rewrites every document it applies to.
  if (TagContent(block, u"replaceurls").empty()) {
    rule.ReplaceUrls = {u"*"};
  } else {
    rule.ReplaceUrls = UrlLines(block, u"replaceurls");
  }
  // Line breaks turn into "||", the same separator CollectReplaces puts between rules.
  UString replaces = StringReplaceAll(TagContent(block, u"replaces"), u"\r\n", u"||");
  rule.Replaces = StringReplaceAll(replaces, u"\n", u"||");
  return rule;
}

std::optional<FilterFileStamp> StampOf(const std::string& path) {
  struct stat st {};
  // A missing or unreadable path gives no stamp, and LoadRules then keeps the current rules.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FilterFileStamp{static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                         static_cast<int64_t>(st.st_size)};
}

UString ReadRuleText(const std::string& path) {
  std::string bytes;
  for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
    if (ReadWholeFile(path, bytes)) return BytesToText(bytes, kCodePageUtf8);
    if (attempt < kReadAttempts) std::this_thread::sleep_for(kReadRetryDelay);
  }
  return UString();
}

}  // namespace

std::vector<TFilterItem> ParseFilterRules(UStringView source) {
  std::vector<TFilterItem> rules;
  UString text(source);
  while (text.find(u"<filter>") != UString::npos) {
    const UString block = matchcontent(text, u"<filter>(*)</filter>");
    if (block.empty()) break;
    rules.push_back(ParseBlock(block));
    const size_t before = text.size();
    // Cuts the block out of the text so the next matchcontent finds the following block.
    text = ReplaceAllText(text, u"<filter>" + block + u"</filter>", u"");
    if (text.size() == before) break;  // never loop on a block that cannot be removed
  }
  return rules;
}

bool UrlInList(const std::vector<UString>& list, UStringView url) {
  // An empty tag gives a list of one empty entry through SplitAt, and such a list never matches.
  if (list.size() == 1 && list[0].empty()) return false;
  // A leading "*" matches everything without checking the other entries.
  if (!list.empty() && list[0] == u"*") return true;
  for (const UString& entry : list) {
    if (entry.empty()) continue;
    if (entry == u"*") return true;
    if (entry.find(u'*') != UString::npos) {
      if (!matchcontent(url, entry).empty()) return true;
    } else if (PosText(entry, url) > 0) {
      return true;
    }
  }
  return false;
}

bool TFilterFile::LoadRules(const UString& path) {
  const std::string file = TextToUtf8(path);
  const std::optional<FilterFileStamp> stamp = StampOf(file);
  // An unchanged stamp skips the read, so rescanning an untouched folder costs one stat per file.
  if (!stamp || *stamp == fileStamp_) return false;
  const UString text = ReadRuleText(file);
  fileName_ = path;
  fileStamp_ = *stamp;
  rules_ = ParseFilterRules(text);
  return true;
}

}  // namespace bv
