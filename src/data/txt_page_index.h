// Paging through local TXT files: the process-wide page index that app threads share. A page is
// a run of whole lines whose non-blank lines together reach a size in characters; blank lines
// count in the line numbers and are never returned. The index of a file is built once and kept
// for the life of the process; it is rebuilt when the file's MD5 digest or the page size
// changes. The digest is recomputed only when the file's size, times or identity changed, so a
// later call costs one stat and one read of the page's bytes, not a pass over the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/ustring.h"

namespace bv {

struct TxtPage {
  UString text;  // the page's non-blank lines, each followed by CR LF
  int32_t pageCount = 0;
};

// Which page a number asks for.
enum class PagePast {
  kFirstPage,  // a number past the end gives the first page
  kLastPage,   // a number past the end gives the last page
};

class TxtPageIndex {
 public:
  static TxtPageIndex& Instance();

  // Page `page` (1-based; 0 and below ask for the first) of the file with pages of at least
  // `perSize` characters. False, with the error text, when the file cannot be read. Safe from
  // any thread: the first caller builds a file's index while later callers of that file wait.
  bool Read(UStringView file, int64_t page, PagePast past, int32_t perSize, TxtPage& result,
            UString& error);

  // The entry of the file as three CR LF lines: "perSize|pages|lines", the digest, "0|..."
  // (the first line of each following page). "" when the file has none.
  UString EntryText(UStringView file) const;
  // The bytes the entry of the file keeps in memory; 0 when it has none.
  size_t EntryBytes(UStringView file) const;
  // How many indexes were built (not reused) since the process started.
  size_t BuildCount() const;
  // Forgets every entry.
  void Clear();

  struct Entry;
  struct Slot;

 private:
  std::shared_ptr<Slot> SlotOf(UStringView file, bool create) const;

  mutable std::mutex mutex_;  // the table; each slot has its own lock for building
  mutable std::unordered_map<UString, std::shared_ptr<Slot>> slots_;
  std::atomic<size_t> builds_{0};
};

}  // namespace bv
