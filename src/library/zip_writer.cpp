// Writing archives: local headers with their data, the central directory, the end record.
#include <cerrno>
#include <cstring>

#include "base/file_io.h"
#include "library/script_path.h"
#include "library/zip_file.h"

namespace bv::library {

namespace {

// Record signatures, written little-endian by Put32. kMaxOffset is the largest value a 32-bit
// offset or size field can hold.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint64_t kMaxOffset = 0xFFFFFFFFu;

// Little-endian, low byte first: 0x1234 becomes the bytes 0x34, 0x12.
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// The low half goes before the high half, so 0x12345678 comes out as 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// These 22 bytes appear in the same order in both the local and the central header, so one routine
// serves both.
void PutFields(std::string& out, const ZipEntryFields& f) {
  Put16(out, f.versionNeeded);
  Put16(out, f.flags);
  Put16(out, f.method);
  Put16(out, f.time);
  Put16(out, f.date);
  Put32(out, f.crc32);
  Put32(out, f.compressedSize);
  Put32(out, f.uncompressedSize);
}

// Names, extra fields and comments are preceded by 16-bit lengths. Anything longer than 65535
// bytes throws rather than being written with a wrapped length.
uint16_t Length16(const std::string& s) {
  if (s.size() > 0xFFFF) throw EZipFileError("a name, extra field or comment is too long");
  return static_cast<uint16_t>(s.size());
}

// Counts what passes to the sink, so that offsets can be recorded on the way.
class CountingSink {
 public:
  // Keeps only a reference, so the ZipSink must outlive the counter. written_ is the offset at
  // which the next record will start.
  explicit CountingSink(const ZipSink& out) : out_(out) {}
  void Write(std::string_view bytes) {
    out_(bytes);
    written_ += bytes.size();
  }
  uint64_t written() const { return written_; }

 private:
  const ZipSink& out_;
  uint64_t written_ = 0;
};

// Gathers small writes into large ones; large pieces of data go straight through.
class BufferedFileSink {
 public:
  explicit BufferedFileSink(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }
  void Write(std::string_view bytes) {
    // A piece that fits is only buffered. Otherwise the buffer is written out first, so bytes keep
    // their order. A piece under half the buffer (512 KiB) then starts a fresh buffer, and a
    // larger one goes straight to the file. With 900 KiB buffered, a 200 KiB piece is buffered
    // after the flush, while a 600 KiB piece is written at once.
    if (buffer_.size() + bytes.size() <= kBufferSize) {
      buffer_.append(bytes);
      return;
    }
    Flush();
    if (bytes.size() < kBufferSize / 2) {
      buffer_.append(bytes);
    } else if (!WriteAll(fd_, bytes)) {
      Fail();
    }
  }
  // Must follow the last Write, or the buffered tail never reaches the file. A failed write throws
  // with errno's text.
  void Flush() {
    if (!WriteAll(fd_, buffer_)) Fail();
    buffer_.clear();
  }

 private:
  static constexpr size_t kBufferSize = 1u << 20;
  [[noreturn]] static void Fail() { throw EZipFileError(std::strerror(errno)); }
  int fd_;
  std::string buffer_;
};

}  // namespace

// Writes every local header with its data, then the central directory, then the end record.
// central_[i] belongs to files_[i], so each entry's offset is recorded in its central header on
// the way. The count is capped because the end record stores it in 16 bits.
void TZipFile::WriteTo(const ZipSink& sink) {
  if (files_.size() > 0xFFFF) throw EZipFileError("an archive holds at most 65535 entries");
  CountingSink out(sink);
  std::string header;
  for (size_t i = 0; i < files_.size(); ++i) {
    const TLocalFile& f = files_[i];
    // Checked before each header because its offset must fit in 32 bits. Data written after the
    // last check is caught at the end.
    if (out.written() > kMaxOffset) throw EZipFileError("the archive would exceed 4 GiB");
    central_[i].localHeaderOffset = static_cast<uint32_t>(out.written());
    header.clear();
    Put32(header, kLocalSignature);
    PutFields(header, f.fields);
    Put16(header, Length16(f.name));
    Put16(header, Length16(f.extra));
    header += f.name;
    header += f.extra;
    out.Write(header);
    out.Write(f.data.view());
  }
  // The directory's offset. Its size is everything written from here up to the end record.
  const uint64_t centralAt = out.written();
  for (const TFileHeader& h : central_) {
    header.clear();
    Put32(header, kCentralSignature);
    Put16(header, h.versionMadeBy);
    PutFields(header, h.fields);
    Put16(header, Length16(h.name));
    Put16(header, Length16(h.extra));
    Put16(header, Length16(h.comment));
    Put16(header, h.diskNumberStart);
    Put16(header, h.internalAttributes);
    Put32(header, h.externalAttributes);
    Put32(header, h.localHeaderOffset);
    header += h.name;
    header += h.extra;
    header += h.comment;
    out.Write(header);
  }
  // Both the directory's offset and its size are at most the total written, so this one check
  // covers both 32-bit fields.
  if (out.written() > kMaxOffset) throw EZipFileError("the archive would exceed 4 GiB");
  // A single-disk archive: disk numbers are zero and the entries on this disk are all the entries.
  end_.diskNumber = 0;
  end_.centralDirectoryDisk = 0;
  end_.entriesOnDisk = static_cast<uint16_t>(files_.size());
  end_.totalEntries = end_.entriesOnDisk;
  end_.centralDirectorySize = static_cast<uint32_t>(out.written() - centralAt);
  end_.centralDirectoryOffset = static_cast<uint32_t>(centralAt);
  header.clear();
  Put32(header, kEndSignature);
  Put16(header, end_.diskNumber);
  Put16(header, end_.centralDirectoryDisk);
  Put16(header, end_.entriesOnDisk);
  Put16(header, end_.totalEntries);
  Put32(header, end_.centralDirectorySize);
  Put32(header, end_.centralDirectoryOffset);
  Put16(header, Length16(comment_));
  header += comment_;
  out.Write(header);
}

void TZipFile::Save(const std::filesystem::path& path) {
  std::string failure;
  // The callback turns any exception into false and keeps its message. When no message was kept,
  // errno's text is reported instead.
  const bool ok = ReplaceFileWith(path, [&](int fd) {
    try {
      BufferedFileSink file(fd);
      WriteTo([&file](std::string_view bytes) { file.Write(bytes); });
      // Flushed inside the callback, while fd is still open, so that a failure on the last bytes
      // is caught and recorded here.
      file.Flush();
      return true;
    } catch (const std::exception& e) {
      failure = e.what();
      return false;
    }
  });
  if (!ok)
    throw EZipFileError(path.string() + ": " + (failure.empty() ? std::strerror(errno) : failure));
}

}  // namespace bv::library
