// Reading archives: the end record first, then the central directory, each entry checked
// against its local header, so that sizes come from one place and nothing lies outside the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_io.h"
#include "library/zip_file.h"
#include "library/zip_names.h"

namespace bv::library {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kLocalSize = 30;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr uint16_t kFlagDataDescriptor = 0x0008;

// Every structural inconsistency goes through here, so damage surfaces as an EZipFileError with
// the "damaged archive" prefix.
[[noreturn]] void Damaged(const std::string& why) {
  throw EZipFileError("damaged archive: " + why);
}

// Little-endian fields read from a bounded range; reading past its end means damage.
class Reader {
 public:
  Reader(std::string_view bytes, size_t at) : bytes_(bytes), at_(at) {}
  size_t at() const { return at_; }
  // Written as size - at >= n so that a huge n cannot overflow a sum. A position beyond the end
  // has nothing left.
  bool Has(size_t n) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= n; }
  uint16_t U16() {
    Need(2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
    at_ += 2;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  uint32_t U32() {
    // Two statements force the low half to be read first; inside one expression the order of the
    // two U16 calls would be unspecified.
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }
  std::string_view Bytes(size_t n) {
    Need(n);
    const std::string_view part = bytes_.substr(at_, n);
    at_ += n;
    return part;
  }

 private:
  void Need(size_t n) const {
    if (!Has(n)) Damaged("a record runs past the end of the file");
  }
  std::string_view bytes_;
  size_t at_;
};

uint32_t Le32At(std::string_view bytes, size_t at) {
  return Reader(bytes, at).U32();
}

ZipEntryFields ReadFields(Reader& r) {
  ZipEntryFields f;
  f.versionNeeded = r.U16();
  f.flags = r.U16();
  f.method = r.U16();
  f.time = r.U16();
  f.date = r.U16();
  f.crc32 = r.U32();
  f.compressedSize = r.U32();
  f.uncompressedSize = r.U32();
  return f;
}

// Offset of the end record: the last signature whose record and comment fit in the file.
size_t FindEndRecord(std::string_view bytes) {
  if (bytes.size() < kEndSize) return std::string_view::npos;
  const size_t last = bytes.size() - kEndSize;
  // The comment length is 16-bit, so the record can start at most 0xFFFF bytes before the last
  // possible start.
  const size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  // Starting from last + 1 with a post-decrement visits last down to first inclusive without
  // wrapping below zero. The first candidate that fits is the one closest to the end.
  for (size_t at = last + 1; at-- > first;) {
    if (bytes[at] != 'P' || Le32At(bytes, at) != kEndSignature) continue;
    const size_t commentLength = Reader(bytes, at + 20).U16();
    // A candidate whose comment would run past the file is skipped, e.g. in a 100-byte file a
    // signature at 78 fits only with comment length 0.
    if (at + kEndSize + commentLength <= bytes.size()) return at;
  }
  return std::string_view::npos;
}

bool HoldsAnySignature(std::string_view bytes) {
  for (const char* sig : {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06"}) {
    if (bytes.find(std::string_view(sig, 4)) != std::string_view::npos) return true;
  }
  return false;
}

struct Span {
  size_t begin;
  size_t end;
};

}  // namespace

void TZipFile::Parse(std::string bytesIn) {
  if (bytesIn.size() > ZipArchiveLimit())
    throw EZipFileError("the archive is larger than " + std::to_string(ZipArchiveLimit()) +
                        " bytes");
  auto storage = std::make_shared<const std::string>(std::move(bytesIn));
  const std::string_view bytes = *storage;
  std::vector<TLocalFile> files;
  std::vector<TFileHeader> central;
  TEndOfCentralDirectory end;
  std::string comment;
  if (!bytes.empty()) {
    const size_t endAt = FindEndRecord(bytes);
    if (endAt == std::string_view::npos) {
      // Bytes without any signature raise ENotAZipFile, which the script functions treat as "not
      // an archive". Anything else without an end record is damage.
      if (!HoldsAnySignature(bytes)) throw ENotAZipFile("not a ZIP archive");
      Damaged("no end of central directory record (truncated?)");
    }
    Reader r(bytes, endAt + 4);
    end.diskNumber = r.U16();
    end.centralDirectoryDisk = r.U16();
    end.entriesOnDisk = r.U16();
    end.totalEntries = r.U16();
    end.centralDirectorySize = r.U32();
    end.centralDirectoryOffset = r.U32();
    comment = std::string(r.Bytes(r.U16()));
    // Saturated fields, or a ZIP64 locator just before the end record, mean the real values live
    // in ZIP64 records, so the archive is refused rather than misread.
    if (end.totalEntries == 0xFFFF || end.centralDirectorySize == 0xFFFFFFFF ||
        end.centralDirectoryOffset == 0xFFFFFFFF ||
        (endAt >= kZip64LocatorSize &&
         Le32At(bytes, endAt - kZip64LocatorSize) == kZip64LocatorSignature))
      throw EZipFileError("ZIP64 archives are not supported");
    if (end.diskNumber != 0 || end.centralDirectoryDisk != 0 ||
        end.entriesOnDisk != end.totalEntries)
      throw EZipFileError("archives split over several disks are not supported");
    if (end.centralDirectorySize > endAt) Damaged("the central directory does not fit the file");
    // Bytes in front of the archive (a self-extractor's program) shift every offset alike.
    const size_t centralAt = endAt - end.centralDirectorySize;
    if (centralAt < end.centralDirectoryOffset) Damaged("the central directory offset is wrong");
    const size_t shift = centralAt - end.centralDirectoryOffset;
    // Central entries must end before the end record; reading past it is damage.
    const std::string_view directory = bytes.substr(0, endAt);

    Reader c(directory, centralAt);
    std::vector<Span> spans;
    for (size_t k = 0; k < end.totalEntries; ++k) {
      if (c.U32() != kCentralSignature) Damaged("a central directory entry is missing");
      TFileHeader h;
      h.versionMadeBy = c.U16();
      h.fields = ReadFields(c);
      // The three lengths are read in the order they are declared, matching the record layout.
      const size_t nameLength = c.U16(), extraLength = c.U16(), commentLength = c.U16();
      h.diskNumberStart = c.U16();
      h.internalAttributes = c.U16();
      h.externalAttributes = c.U32();
      h.localHeaderOffset = c.U32();
      const std::string_view rawName = c.Bytes(nameLength);
      h.extra = std::string(c.Bytes(extraLength));
      h.comment = std::string(c.Bytes(commentLength));
      if (h.fields.compressedSize == 0xFFFFFFFF || h.fields.uncompressedSize == 0xFFFFFFFF ||
          h.localHeaderOffset == 0xFFFFFFFF)
        throw EZipFileError("ZIP64 archives are not supported");

      const size_t localAt = size_t{h.localHeaderOffset} + shift;
      // The reader is bounded at centralAt, so every local header and its data must lie before the
      // central directory.
      Reader l(bytes.substr(0, centralAt), localAt);
      if (!l.Has(kLocalSize) || l.U32() != kLocalSignature)
        Damaged("an entry's local header is missing");
      TLocalFile f;
      f.fields = ReadFields(l);
      const size_t localNameLength = l.U16(), localExtraLength = l.U16();
      if (l.Bytes(localNameLength) != rawName) Damaged("an entry's local and central names differ");
      f.extra = std::string(l.Bytes(localExtraLength));
      // Sizes and CRC come from the central entry; only a data descriptor excuses the local
      // header for not holding them.
      const bool described = (f.fields.flags & kFlagDataDescriptor) != 0;
      if (!described &&
          (f.fields.crc32 != h.fields.crc32 || f.fields.compressedSize != h.fields.compressedSize ||
           f.fields.uncompressedSize != h.fields.uncompressedSize))
        Damaged("an entry's local and central sizes differ");
      const size_t dataAt = l.at();
      // The data length is the central entry's compressed size, so a data descriptor after the
      // data is never needed.
      f.data = ZipBytes(storage, l.Bytes(h.fields.compressedSize));
      spans.push_back({localAt, dataAt + h.fields.compressedSize});
      // The data descriptor is not written back: its values live in the headers from now on.
      h.fields.flags &= static_cast<uint16_t>(~kFlagDataDescriptor);
      f.fields = h.fields;
      // The raw name is set first because HasUtf8Name reads h.name to decide how the name is
      // normalised.
      h.name = rawName;
      h.name = NormaliseZipName(rawName, !HasUtf8Name(h));
      f.name = h.name;
      files.push_back(std::move(f));
      central.push_back(std::move(h));
    }
    // Entries that share bytes are how small archives claim huge contents.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // After sorting by start, an entry that begins before the previous one ends shares its bytes,
    // e.g. spans [0,100) and [50,120) fail.
    for (size_t k = 1; k < spans.size(); ++k) {
      if (spans[k].begin < spans[k - 1].end) Damaged("entries overlap");
    }
  }
  // Members are replaced only after the whole parse has succeeded, so a throw leaves the object's
  // earlier contents as they were.
  files_ = std::move(files);
  central_ = std::move(central);
  end_ = end;
  comment_ = std::move(comment);
  heldBytes_ = bytes.size();
  IndexNames();
}

void TZipFile::Load(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw EZipFileError(path.string() + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) throw EZipFileError(path.string() + ": " + std::strerror(errno));
  // Directories are refused with the EISDIR message instead of reaching read().
  if (S_ISDIR(st.st_mode)) throw EZipFileError(path.string() + ": " + std::strerror(EISDIR));
  // The size limit is checked before a buffer of the file's size is allocated.
  if (static_cast<uint64_t>(st.st_size) > ZipArchiveLimit())
    throw EZipFileError(path.string() + ": the archive is larger than " +
                        std::to_string(ZipArchiveLimit()) + " bytes");
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    // A read interrupted by a signal is retried. Any other error aborts the load.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EZipFileError(path.string() + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);  // a file that shrank meanwhile is read as far as it goes
  Parse(std::move(bytes));
}

}  // namespace bv::library
