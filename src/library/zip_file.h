// TZipFile: a ZIP archive held wholly in memory. Entries are deflated through zlib, names are
// byte strings (written in the system code page), and every extraction checks sizes and CRC-32.
// Reading goes through the end record and the central directory; what the writer does not
// produce (ZIP64, several disks, encryption) is refused with a clear error rather than guessed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ustring.h"

namespace bv::library {

// Any archive that cannot be read or written: damaged, unsupported, too large, or a file error.
class EZipFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that holds no archive at all (no record of the format anywhere).
class ENotAZipFile : public EZipFileError {
 public:
  using EZipFileError::EZipFileError;
};

// Message: CRC Error in "name".
class EZipFileCRCError : public EZipFileError {
 public:
  explicit EZipFileCRCError(std::string_view entryName);
};

// The largest archive held in memory, and the largest entry GetData returns in one piece
// (1 GiB unless changed). Larger archives are refused when loaded or built.
std::size_t ZipArchiveLimit();
void SetZipArchiveLimit(std::size_t bytes);

// Fields the local header and the central entry share (local offsets 4 to 25).
struct ZipEntryFields {
  uint16_t versionNeeded = 20;
  uint16_t flags = 0;
  uint16_t method = 8;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
};

// Compressed bytes: a view into the loaded archive, or bytes of the entry's own.
class ZipBytes {
 public:
  ZipBytes() = default;
  explicit ZipBytes(std::string own);
  ZipBytes(std::shared_ptr<const std::string> archive, std::string_view part);
  std::string_view view() const { return view_; }
  size_t size() const { return view_.size(); }

 private:
  std::shared_ptr<const std::string> storage_;
  std::string_view view_;
};

struct TLocalFile {
  ZipEntryFields fields;
  std::string name;  // as stored, normalised
  std::string extra;
  ZipBytes data;  // compressed
};

struct TFileHeader {
  uint16_t versionMadeBy = 20;
  ZipEntryFields fields;
  uint16_t diskNumberStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localHeaderOffset = 0;
  std::string name;
  std::string extra;
  std::string comment;
};

struct TEndOfCentralDirectory {
  uint16_t diskNumber = 0;
  uint16_t centralDirectoryDisk = 0;
  uint16_t entriesOnDisk = 0;
  uint16_t totalEntries = 0;
  uint32_t centralDirectorySize = 0;
  uint32_t centralDirectoryOffset = 0;
};

// An entry's data deflated ahead of being put into an archive (so files can be compressed on
// several threads and added in order).
struct DeflatedData {
  uint32_t crc32 = 0;
  uint32_t size = 0;
  std::string data;     // raw deflate, or the bytes themselves when `stored`
  bool stored = false;  // deflate did not make it smaller (tiny files such as an EPUB mimetype)
};

DeflatedData DeflateBytes(std::string_view bytes);
// Reads and deflates the file piece by piece; throws EZipFileError when it cannot be read or is
// larger than the archive limit.
DeflatedData DeflateFile(const std::filesystem::path& source);

// Receives the bytes of an archive being written or of an entry being extracted.
using ZipSink = std::function<void(std::string_view)>;

class TZipFile {
 public:
  // Reads the archive file. An empty file gives an empty archive. Throws ENotAZipFile for a
  // file that is no archive and EZipFileError when it cannot be read, is damaged, uses what is
  // not supported or is larger than ZipArchiveLimit().
  void Load(const std::filesystem::path& path);
  // The same from bytes in memory.
  void Parse(std::string bytes);

  // Creates or replaces the file; a failed write leaves the old file whole. Throws
  // EZipFileError.
  void Save(const std::filesystem::path& path);
  // Writes the archive to `out`, recording each entry's offset. Throws EZipFileError when the
  // archive does not fit the format (more than 65535 entries or 4 GiB).
  void WriteTo(const ZipSink& out);

  int Count() const { return static_cast<int>(files_.size()); }
  // The name as stored (a byte string) and as text: UTF-8 when the entry says so (flag 11, a
  // Unicode path field, or a name written by a Unix tool that is valid UTF-8), otherwise the
  // system code page.
  const std::string& EntryName(int i) const;
  UString EntryText(int i) const;
  bool IsFolder(int i) const;
  // An entry a Unix tool stored as a symbolic link.
  bool IsLink(int i) const;

  // Index of the entry of that name (normalised, ignoring ASCII case), or -1.
  int IndexOf(std::string_view name) const;
  // Index of a new empty entry, or -1 when an entry of that name exists.
  int AddEntry(std::string_view name, uint32_t externalAttributes);
  // Compresses bytes into entry i. Throws std::out_of_range("Index out of range.").
  void SetData(int i, std::string_view bytes);
  void SetDeflated(int i, DeflatedData deflated);
  // The data of entry i. Throws std::out_of_range, EZipFileCRCError, or EZipFileError when the
  // entry is damaged, encrypted, of an unknown method, or larger than ZipArchiveLimit().
  std::string GetData(int i) const;
  // The same in pieces of at most 256 KiB, without the size limit. The pieces come before the
  // final checks: a caller that writes them must discard them when this throws.
  void ReadData(int i, const ZipSink& out) const;
  // AddEntry + SetDeflated; -1 when the name exists. When the data does not fit no entry is
  // added and EZipFileError is thrown.
  int AddDeflated(std::string_view name, uint32_t externalAttributes, DeflatedData deflated);
  // AddEntry + the file's deflated bytes; -1 when the name exists. When the file cannot be read
  // no entry is added and EZipFileError is thrown.
  int AddFile(const std::filesystem::path& source, std::string_view name,
              uint32_t externalAttributes);

  const std::string& Comment() const { return comment_; }
  void SetComment(std::string comment);

  const std::vector<TLocalFile>& Files() const { return files_; }
  const std::vector<TFileHeader>& CentralDirectory() const { return central_; }
  const TEndOfCentralDirectory& EndRecord() const { return end_; }

 private:
  void CheckIndex(int i) const;
  void DropLast();
  // Grows the count of bytes held by `more`, refusing to pass ZipArchiveLimit().
  void Hold(size_t more);

  // Rebuilds names_ after the entries were replaced wholesale.
  void IndexNames();

  size_t heldBytes_ = 0;
  // Normalised names with ASCII letters in upper case -> first entry of that name.
  std::unordered_map<std::string, int>
      names_;  // compressed data and headers, against ZipArchiveLimit()

  std::vector<TLocalFile> files_;
  std::vector<TFileHeader> central_;
  TEndOfCentralDirectory end_;
  std::string comment_;
};

// Names as the format keeps them: each "\" becomes "/", then "//" becomes "/" until none is left.
// A name in the system code page (`ansi`) keeps the second bytes of its two-byte characters,
// which may be 0x5C in code pages 936, 950 and 932.
std::string NormaliseZipName(std::string_view name, bool ansi = true);

// The MS-DOS date and time of the local clock now.
void DosDateTimeNow(uint16_t& date, uint16_t& time);

}  // namespace bv::library
