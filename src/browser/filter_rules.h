// Advertisement rules: the "*.xml" files of system/adfilter/, read with wildcard patterns (they
// are not parsed as XML), and the list test every rule decision is built on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ustring.h"

namespace bv {

// One <filter> block of a rule file.
struct TFilterItem {
  std::vector<UString> Domains;      // the URLs the rule applies to
  std::vector<UString> ExcludeUrls;  // URLs the rule leaves alone
  std::vector<UString> IncludeUrls;  // URLs that are blocked
  std::vector<UString> ReplaceUrls;  // documents the rule rewrites; "*" when the tag is empty
  UString Replaces;                  // "pattern||replacement||..." for regreplaces
};

// The rules of a rule file's text, in the order of their blocks. Only a lower-case "<filter>"
// starts the search for blocks; an empty block ends it.
std::vector<TFilterItem> ParseFilterRules(UStringView text);

// True when an entry of the list matches the URL: a plain entry is found in it ignoring case,
// an entry holding "*" is matched as a wildcard pattern, and "*" alone matches everything. A list
// of one empty entry matches nothing.
bool UrlInList(const std::vector<UString>& list, UStringView url);

// When a rule file was last seen as loaded. The file's modification time to the nanosecond and
// its size, so that an edit within the same second is still seen.
struct FilterFileStamp {
  int64_t modifiedNs = 0;
  int64_t size = -1;
  bool operator==(const FilterFileStamp&) const = default;
};

// One rule file and its rules, read again whenever the file's stamp moves.
class TFilterFile {
 public:
  // Reads the file when its stamp differs from the one of the last load; a missing file keeps
  // the rules as they are. True when the rules were read again.
  bool LoadRules(const UString& path);

  const UString& FileName() const { return fileName_; }
  const FilterFileStamp& FileStamp() const { return fileStamp_; }
  const std::vector<TFilterItem>& Rules() const { return rules_; }

 private:
  UString fileName_;
  FilterFileStamp fileStamp_;
  std::vector<TFilterItem> rules_;
};

}  // namespace bv
