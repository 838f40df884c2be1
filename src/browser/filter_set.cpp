/*
 * Keeps the rule files of one folder as an ordered set and answers filter questions from them.
 * Each public call except for "bv:" decisions takes the mutex and rescans first, so its answer
 * reflects the folder at that moment. ForEachRule visits files by lower-cased name and rules in
 * file order. Files that leave the folder stay in files_, but they are skipped because only
 * current_ is walked.
 */
#include "browser/filter_set.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/ascii_text.h"
#include "text/regex_ops.h"
#include "text/regexp.h"
#include "text/text_case.h"

namespace bv {

namespace fs = std::filesystem;

TFilterFiles::TFilterFiles(UString folder) : folder_(std::move(folder)) {}

void TFilterFiles::Rescan() {
  std::vector<std::pair<UString, UString>> found;  // lower-cased name, path
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(TextToUtf8(folder_), ec)) {
    const UString name = Utf8ToText(entry.path().filename().string());
    // Only names ending in ".xml" in any ASCII case pass, such as "Ads.XML".
    if (name.size() < 4 || AsciiLower(UStringView(name).substr(name.size() - 4)) != u".xml")
      continue;
    if (!entry.is_regular_file(ec)) continue;
    found.emplace_back(LowerText(name), Utf8ToText(entry.path().string()));
  }
  // Sorting by lower-cased name fixes the order in which rules decide.
  std::sort(found.begin(), found.end());
  std::vector<UString> current;
  for (const auto& [key, path] : found) {
    // files_ keeps each file across rescans so LoadRules can compare stamps; operator[] creates
    // the entry for a newly found file.
    if (files_[key].LoadRules(path)) changed_ = true;
    current.push_back(key);
  }
  // A file being added or removed counts as a change even when no file was read again.
  if (current != current_) changed_ = true;
  current_ = std::move(current);
}

template <typename Visit>
void TFilterFiles::ForEachRule(Visit&& visit) {
  for (const UString& key : current_) {
    for (const TFilterItem& rule : files_[key].Rules())
      if (visit(rule)) return;
  }
}

std::optional<bool> TFilterFiles::FilterDecision(UStringView url) {
  // "bv:" addresses are answered before the lock is taken, so they never trigger a rescan.
  if (url.starts_with(u"bv:")) return true;
  std::lock_guard lock(mutex_);
  Rescan();
  std::optional<bool> answer;
  ForEachRule([&](const TFilterItem& rule) {
    if (!UrlInList(rule.Domains, url)) return false;
    if (UrlInList(rule.ExcludeUrls, url)) {
      answer = false;
    } else if (UrlInList(rule.IncludeUrls, url)) {
      answer = true;
    }
    // Returning true stops at the first rule that decides; a rule whose exclude and include lists
    // both miss lets later rules decide.
    return answer.has_value();
  });
  return answer;
}

UString TFilterFiles::CollectReplaces(UStringView url) {
  std::lock_guard lock(mutex_);
  Rescan();
  UString collected;
  ForEachRule([&](const TFilterItem& rule) {
    // A rule without replacements would add an empty item and shift every pair after it.
    if (rule.Replaces.empty()) return false;
    if (UrlInList(rule.Domains, url) && !UrlInList(rule.ExcludeUrls, url) &&
        UrlInList(rule.ReplaceUrls, url)) {
      if (!collected.empty()) collected += u"||";
      collected += rule.Replaces;
    }
    return false;
  });
  return collected;
}

UString TFilterFiles::RewriteHtml(UStringView url, UStringView content, UString* error) {
  // Content of three characters or fewer is returned without collecting replacements.
  if (content.size() <= 3) return UString(content);
  const UString replaces = CollectReplaces(url);
  if (replaces.empty()) return UString(content);
  try {
    // An invalid expression leaves the content unchanged and reports the problem through `error`
    // when one is given.
    return regreplaces(content, replaces);
  } catch (const RegexError& e) {
    if (error) *error = RegexErrorReport(replaces, e);
    return UString(content);
  }
}

std::vector<TFilterItem> TFilterFiles::CurrentRules() {
  std::lock_guard lock(mutex_);
  Rescan();
  std::vector<TFilterItem> rules;
  ForEachRule([&](const TFilterItem& rule) {
    rules.push_back(rule);
    return false;
  });
  return rules;
}

bool TFilterFiles::TakeChanged() {
  std::lock_guard lock(mutex_);
  Rescan();
  return std::exchange(changed_, false);
}

}  // namespace bv
