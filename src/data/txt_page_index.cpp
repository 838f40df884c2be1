#include "data/txt_page_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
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
  // The first line of each page after the first, and the end (the line count) when the last
  // page runs to it: the page count is the size; with the byte offsets where those lines start.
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

std::shared_ptr<Entry> BuildEntry(std::string_view bytes, int32_t perSize) {
  auto entry = std::make_shared<Entry>();
  entry->perSize = perSize;
  entry->digest = Md5Hex(bytes);
  entry->fileSize = bytes.size();
  const TxtLayout layout = LayoutOf(bytes);
  entry->encoding = layout.encoding;
  entry->bodyStart = layout.bodyStart;
  const UString text = Decode(bytes.substr(layout.bodyStart), layout.encoding);
  const ByteLines byteLines(bytes, layout.encoding);
  size_t at = 0;
  size_t byteAt = layout.bodyStart;
  int64_t line = 0;
  int64_t sum = 0;
  while (at < text.size()) {
    size_t next;
    const size_t end = LineEnd(text.data(), text.size(), at, next);
    if (!IsBlank(text.data() + at, text.data() + end)) sum += static_cast<int64_t>(end - at);
    at = next;
    byteAt = byteLines.NextLine(byteAt);
    ++line;
    if (sum >= perSize) {
      entry->pageLines.push_back(line);
      entry->pageBytes.push_back(byteAt);
      sum = 0;
    }
  }
  entry->lineCount = line;
  if (sum > 0) {
    entry->pageLines.push_back(line);
    entry->pageBytes.push_back(bytes.size());
  }
  entry->pageLines.shrink_to_fit();
  entry->pageBytes.shrink_to_fit();
  return entry;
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
      std::string bytes;
      if (!ReadWholeFile(path, bytes)) {
        error = FileError(file, errno);
        return false;
      }
      std::shared_ptr<Entry> fresh;
      if (samePageSize && entry->digest == Md5Hex(bytes)) {
        fresh = std::make_shared<Entry>(*entry);  // unchanged content: only the stamp moves
      } else {
        fresh = BuildEntry(bytes, perSize);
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
