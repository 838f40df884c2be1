#include "data/txt_page_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/utf8.h"
#include "library/script_path.h"
#include "text/codepage.h"
#include "text/md5.h"
#include "text/split.h"

namespace bv {

namespace {

// How the bytes of a text file are read: a byte-order mark decides; without one, bytes that are
// valid UTF-8 are UTF-8 and all others the system code page.
enum class TxtEncoding { kUtf8, kAnsi, kUtf16Le, kUtf16Be };

struct TxtLayout {
  TxtEncoding encoding = TxtEncoding::kUtf8;
  size_t bodyStart = 0;  // after the mark
};

TxtLayout LayoutOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TxtEncoding::kUtf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TxtEncoding::kUtf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TxtEncoding::kUtf16Be, 2};
  return {IsValidUtf8(bytes) ? TxtEncoding::kUtf8 : TxtEncoding::kAnsi, 0};
}

UString DecodeUtf16(std::string_view bytes, bool bigEndian) {
  UString out(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned hi = bigEndian ? p[2 * i] : p[2 * i + 1];
    const unsigned lo = bigEndian ? p[2 * i + 1] : p[2 * i];
    out[i] = static_cast<char16_t>((hi << 8) | lo);
  }
  return out;
}

// Every decoder here restarts after the first byte of a bad sequence and never takes a CR or LF
// into one, so a run of whole lines decodes alone exactly as it does inside the whole file.
UString Decode(std::string_view body, TxtEncoding encoding) {
  switch (encoding) {
    case TxtEncoding::kUtf8:
      return Utf8ToText(body);
    case TxtEncoding::kAnsi:
      return AnsiToText(body);
    case TxtEncoding::kUtf16Le:
      return DecodeUtf16(body, false);
    case TxtEncoding::kUtf16Be:
      return DecodeUtf16(body, true);
  }
  return UString();
}

bool IsBlank(const char16_t* begin, const char16_t* end) {
  for (const char16_t* p = begin; p != end; ++p)
    if (*p > u' ') return false;
  return true;
}

// The end of the line starting at `from` and the start of the next one; lines end at CR LF,
// CR or LF. Works on text and on the bytes of any of the encodings (a unit of 1 or 2 bytes).
template <class Unit>
size_t LineEnd(const Unit* data, size_t size, size_t from, size_t& next) {
  size_t i = from;
  while (i < size && data[i] != Unit('\r') && data[i] != Unit('\n'))
    ++i;
  next = i;
  if (i < size)
    next = (data[i] == Unit('\r') && i + 1 < size && data[i + 1] == Unit('\n')) ? i + 2 : i + 1;
  return i;
}

// Finds line ends in the raw bytes, in units of the encoding.
class ByteLines {
 public:
  ByteLines(std::string_view bytes, TxtEncoding encoding)
      : bytes_(bytes),
        wide_(encoding == TxtEncoding::kUtf16Le || encoding == TxtEncoding::kUtf16Be),
        bigEndian_(encoding == TxtEncoding::kUtf16Be) {}

  // The byte offset where the line after the one starting at `from` starts.
  size_t NextLine(size_t from) const {
    if (!wide_) {
      size_t next;
      LineEnd(bytes_.data(), bytes_.size(), from, next);
      return next;
    }
    const size_t units = bytes_.size() / 2;
    size_t i = from / 2;
    auto at = [&](size_t k) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + 2 * k;
      return bigEndian_ ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    };
    while (i < units && at(i) != '\r' && at(i) != '\n')
      ++i;
    if (i >= units) return bytes_.size();
    if (at(i) == '\r' && i + 1 < units && at(i + 1) == '\n') return 2 * (i + 2);
    return 2 * (i + 1);
  }

 private:
  std::string_view bytes_;
  bool wide_;
  bool bigEndian_;
};

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;

  bool operator==(const FileStamp&) const = default;
};

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool StampOf(const std::filesystem::path& path, FileStamp& stamp) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  stamp = {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim),
           Nanoseconds(info.st_ctim)};
  return true;
}

// File times tick coarsely: a file changed in the same tick as it was indexed could keep its
// stamp, so an entry made within this time of the file's last change checks the digest again.
constexpr int64_t kRacyWindowNs = 2'000'000'000;

bool IsRacy(const FileStamp& stamp) {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return std::max(stamp.modifiedNs, stamp.changedNs) >= now - kRacyWindowNs;
}

UString FileError(UStringView file, int error) {
  return u"Cannot open file \"" + UString(file) + u"\". " + library::ErrnoText(error);
}

UString DecimalText(int64_t n) {
  return AsciiToText(std::to_string(n));
}

}  // namespace

struct TxtPageIndex::Entry {
  int32_t perSize = 0;
  int64_t lineCount = 0;
  std::string digest;
  TxtEncoding encoding = TxtEncoding::kUtf8;
  uint64_t bodyStart = 0;
  uint64_t fileSize = 0;
  // One item per page: the line after it (where the next page starts, or the line count for a
  // last page that runs to the end) and the byte offset where that line starts.
  std::vector<int64_t> pageLines;
  std::vector<uint64_t> pageBytes;
  FileStamp stamp;
  bool racy = false;

  int32_t PageCount() const { return static_cast<int32_t>(pageLines.size()); }
};

struct TxtPageIndex::Slot {
  std::mutex mutex;  // held while the entry is checked or built
  std::shared_ptr<const Entry> entry;
};

namespace {

using Entry = TxtPageIndex::Entry;

// Counts the lines of runs of whole lines and marks where pages end.
class PageCounter {
 public:
  PageCounter(Entry& entry, TxtEncoding encoding) : entry_(entry), encoding_(encoding) {}

  // `run` starts at byte `offset` of the file.
  void Add(std::string_view run, uint64_t offset) {
    const UString text = Decode(run, encoding_);
    const ByteLines byteLines(run, encoding_);
    size_t at = 0;
    size_t byteAt = 0;
    while (at < text.size()) {
      size_t next;
      const size_t end = LineEnd(text.data(), text.size(), at, next);
      if (!IsBlank(text.data() + at, text.data() + end)) sum_ += static_cast<int64_t>(end - at);
      at = next;
      byteAt = byteLines.NextLine(byteAt);
      ++line_;
      if (sum_ >= entry_.perSize) {
        entry_.pageLines.push_back(line_);
        entry_.pageBytes.push_back(offset + byteAt);
        sum_ = 0;
      }
    }
  }

  void Finish(uint64_t fileSize) {
    entry_.lineCount = line_;
    if (sum_ > 0) {
      entry_.pageLines.push_back(line_);
      entry_.pageBytes.push_back(fileSize);
    }
    entry_.pageLines.shrink_to_fit();
    entry_.pageBytes.shrink_to_fit();
  }

 private:
  Entry& entry_;
  TxtEncoding encoding_;
  int64_t line_ = 0;
  int64_t sum_ = 0;
};

// The end of the last whole line in `bytes` from `from` (after its last LF, else after a CR
// that cannot be the first half of a CR LF), or `from` when there is none yet.
size_t WholeLinesEnd(std::string_view bytes, size_t from, TxtEncoding encoding) {
  if (encoding == TxtEncoding::kUtf16Le || encoding == TxtEncoding::kUtf16Be) {
    const bool big = encoding == TxtEncoding::kUtf16Be;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto unit = [&](size_t at) {
      return big ? (p[at] << 8 | p[at + 1]) : (p[at + 1] << 8 | p[at]);
    };
    const size_t units = (bytes.size() - from) / 2;
    size_t cr = from;
    for (size_t k = units; k-- > 0;) {
      const size_t at = from + 2 * k;
      if (unit(at) == '\n') return at + 2;
      if (unit(at) == '\r' && k + 1 < units && cr == from) cr = at + 2;
    }
    return cr;
  }
  const std::string_view rest = bytes.substr(from);
  const size_t lf = rest.rfind('\n');
  if (lf != std::string_view::npos) return from + lf + 1;
  const size_t cr = rest.size() > 1 ? rest.rfind('\r', rest.size() - 2) : std::string_view::npos;
  return cr == std::string_view::npos ? from : from + cr + 1;
}

constexpr size_t kBlockSize = size_t{1} << 20;

// One pass over the file in blocks, so a large file never sits in memory whole: the digest of
// its bytes, and the pages of its lines decoded in runs of whole lines. Without a mark the file
// is taken for UTF-8 while it is valid UTF-8 and read again in the system code page when a run
// is not. Nothing (errno set) when it cannot be read.
std::shared_ptr<Entry> BuildEntry(const std::filesystem::path& path, int32_t perSize) {
  for (bool ansiOnly : {false, true}) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return nullptr;
    auto entry = std::make_shared<Entry>();
    entry->perSize = perSize;
    std::optional<PageCounter> counter;
    bool checkUtf8 = false;
    Md5 md5;
    std::string buffer;
    uint64_t bufferOffset = 0;  // where buffer[0] is in the file
    size_t from = 0;            // what the buffer still holds of lines not counted
    bool restart = false;
    for (bool end = false; !end && !restart;) {
      const size_t had = buffer.size();
      buffer.resize(had + kBlockSize);
      ssize_t got;
      do {
        got = ::read(fd.get(), buffer.data() + had, kBlockSize);
      } while (got < 0 && errno == EINTR);
      if (got < 0) return nullptr;
      buffer.resize(had + static_cast<size_t>(got));
      end = got == 0;
      md5.Update(std::string_view(buffer).substr(had));
      if (!counter) {
        if (!end && buffer.size() < 3) continue;
        const TxtLayout layout = LayoutOf(std::string_view(buffer).substr(0, 3));
        entry->bodyStart = layout.bodyStart;
        entry->encoding = layout.encoding;
        if (layout.bodyStart == 0) {
          entry->encoding = ansiOnly ? TxtEncoding::kAnsi : TxtEncoding::kUtf8;
          checkUtf8 = !ansiOnly;
        }
        counter.emplace(*entry, entry->encoding);
        from = layout.bodyStart;
      }
      const size_t cut = end ? buffer.size() : WholeLinesEnd(buffer, from, entry->encoding);
      if (cut == from) continue;
      const std::string_view run = std::string_view(buffer).substr(from, cut - from);
      if (checkUtf8 && !IsValidUtf8(run)) {
        restart = true;
        break;
      }
      counter->Add(run, bufferOffset + from);
      buffer.erase(0, cut);
      bufferOffset += cut;
      from = 0;
    }
    if (restart) continue;
    entry->fileSize = bufferOffset + buffer.size();
    if (!counter) counter.emplace(*entry, entry->encoding);  // an empty file
    counter->Finish(entry->fileSize);
    entry->digest = Md5Hex(md5.Finish());
    return entry;
  }
  return nullptr;
}

// The byte range of the page the number asks for (p = page - 1, at least 0).
std::pair<uint64_t, uint64_t> PageRange(const Entry& entry, int64_t p, PagePast past) {
  const int64_t count = entry.PageCount();
  auto start = [&](int64_t k) { return k == 0 ? entry.bodyStart : entry.pageBytes[k - 1]; };
  if (past == PagePast::kLastPage) {
    if (p + 1 < count) return {start(p), start(p + 1)};
    if (count >= 1) return {start(count - 1), entry.fileSize};
    return {entry.bodyStart, entry.fileSize};
  }
  if (p >= 1 && p < count) return {start(p), start(p + 1)};
  if (count >= 1) return {start(0), start(1)};
  return {entry.bodyStart, entry.fileSize};
}

bool ReadRange(const std::filesystem::path& path, uint64_t from, uint64_t to, std::string& bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  bytes.resize(to > from ? to - from : 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(from + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // the file shrank since it was looked at
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return true;
}

UString PageText(std::string_view bytes, TxtEncoding encoding) {
  UString page;
  for (const UString& line : SplitLines(Decode(bytes, encoding))) {
    if (IsBlank(line.data(), line.data() + line.size())) continue;
    page += line;
    page += u"\r\n";
  }
  return page;
}

}  // namespace

TxtPageIndex& TxtPageIndex::Instance() {
  static TxtPageIndex index;
  return index;
}

std::shared_ptr<TxtPageIndex::Slot> TxtPageIndex::SlotOf(UStringView file, bool create) const {
  const UString key = u"localread_" + UString(file);
  std::lock_guard lock(mutex_);
  auto it = slots_.find(key);
  if (it != slots_.end()) return it->second;
  if (!create) return nullptr;
  auto slot = std::make_shared<Slot>();
  slots_.emplace(key, slot);
  return slot;
}

bool TxtPageIndex::Read(UStringView file, int64_t page, PagePast past, int32_t perSize,
                        TxtPage& result, UString& error) {
  const std::filesystem::path path = library::ResolveScriptPath(file);
  std::shared_ptr<const Entry> entry;
  {
    std::shared_ptr<Slot> slot = SlotOf(file, true);
    std::lock_guard lock(slot->mutex);
    FileStamp stamp;
    if (!StampOf(path, stamp)) {
      error = FileError(file, errno);
      return false;
    }
    entry = slot->entry;
    const bool samePageSize = entry && entry->perSize == perSize;
    if (!samePageSize || entry->racy || !(entry->stamp == stamp)) {
      std::shared_ptr<Entry> fresh;
      if (samePageSize) {
        const std::string digest = Md5FileHex(path);
        if (digest.empty()) {
          error = FileError(file, errno);
          return false;
        }
        // Unchanged content: only the stamp moves.
        if (digest == entry->digest) fresh = std::make_shared<Entry>(*entry);
      }
      if (!fresh) {
        fresh = BuildEntry(path, perSize);
        if (!fresh) {
          error = FileError(file, errno);
          return false;
        }
        builds_.fetch_add(1, std::memory_order_relaxed);
      }
      fresh->stamp = stamp;
      fresh->racy = IsRacy(stamp);
      slot->entry = fresh;
      entry = fresh;
    }
  }
  const auto [from, to] = PageRange(*entry, std::max<int64_t>(page - 1, 0), past);
  std::string bytes;
  if (!ReadRange(path, from, to, bytes)) {
    error = FileError(file, errno);
    return false;
  }
  result.text = PageText(bytes, entry->encoding);
  result.pageCount = entry->PageCount();
  return true;
}

UString TxtPageIndex::EntryText(UStringView file) const {
  std::shared_ptr<Slot> slot = SlotOf(file, false);
  if (!slot) return UString();
  std::lock_guard lock(slot->mutex);
  const std::shared_ptr<const Entry> entry = slot->entry;
  if (!entry) return UString();
  UString text = DecimalText(entry->perSize) + u"|" + DecimalText(entry->PageCount()) + u"|" +
                 DecimalText(entry->lineCount) + u"\r\n" + AsciiToText(entry->digest) + u"\r\n0";
  for (int64_t line : entry->pageLines)
    text += u"|" + DecimalText(line);
  return text;
}

size_t TxtPageIndex::EntryBytes(UStringView file) const {
  std::shared_ptr<Slot> slot = SlotOf(file, false);
  if (!slot) return 0;
  std::lock_guard lock(slot->mutex);
  const std::shared_ptr<const Entry> entry = slot->entry;
  if (!entry) return 0;
  return sizeof(Slot) + sizeof(Entry) + entry->digest.capacity() +
         entry->pageLines.capacity() * sizeof(int64_t) +
         entry->pageBytes.capacity() * sizeof(uint64_t) + file.size() * sizeof(char16_t);
}

size_t TxtPageIndex::BuildCount() const {
  return builds_.load(std::memory_order_relaxed);
}

void TxtPageIndex::Clear() {
  std::lock_guard lock(mutex_);
  slots_.clear();
}

}  // namespace bv
