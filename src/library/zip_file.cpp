// TZipFile's entries: adding, filling and reading them.
#include "library/zip_file.h"

#include <atomic>
#include <ctime>

#include "library/zip_codec.h"
#include "library/zip_names.h"
#include "text/codepage.h"
#include "text/raw_deflate.h"

namespace bv::library {

namespace {

// The limit is atomic so it can be read and changed from several threads without a data race.
constexpr std::size_t kDefaultArchiveLimit = std::size_t{1} << 30;
std::atomic<std::size_t> g_archiveLimit{kDefaultArchiveLimit};

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// Headers and the central entry around an entry's name and data.
constexpr size_t kEntryOverhead = 30 + 46;

// The first byte of a two-byte character in a double-byte code page.
bool IsLeadByte(int codePage, unsigned char c) {
  // GBK and Big5 lead bytes are 0x81 to 0xFE; Shift-JIS uses two ranges. Every other code page,
  // UTF-8 included, has none.
  switch (codePage) {
    case kCodePageGbk:
    case kCodePageBig5:
      return c >= 0x81 && c <= 0xFE;
    case kCodePageShiftJis:
      return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    default:
      return false;
  }
}

std::string NameKey(std::string_view normalName) {
  std::string key(normalName);
  for (char& c : key) {
    // Only ASCII letters are folded, so other bytes, trail bytes included, stay as they are:
    // "a/b.txt" keys as "A/B.TXT".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return key;
}

std::string Quoted(const TZipFile& zip, int i) {
  return "\"" + TextToUtf8(zip.EntryText(i)) + "\"";
}

}  // namespace

EZipFileCRCError::EZipFileCRCError(std::string_view entryName)
    : EZipFileError("CRC Error in \"" + std::string(entryName) + "\".") {}

std::size_t ZipArchiveLimit() {
  return g_archiveLimit.load();
}

void SetZipArchiveLimit(std::size_t bytes) {
  g_archiveLimit.store(bytes);
}

ZipBytes::ZipBytes(std::string own) {
  // The string moves to shared storage before the view is taken, so the view stays valid while any
  // copy of this ZipBytes lives.
  auto storage = std::make_shared<const std::string>(std::move(own));
  view_ = *storage;
  storage_ = std::move(storage);
}

ZipBytes::ZipBytes(std::shared_ptr<const std::string> archive, std::string_view part)
    : storage_(std::move(archive)), view_(part) {}

std::string NormaliseZipName(std::string_view name, bool ansi) {
  const int codePage = ansi ? SystemCodePage() : kCodePageUtf8;
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // A lead byte and its trail byte are copied as a pair, so a trail byte of 0x5C is never turned
    // into "/". A lead byte in the last position is handled as a single byte.
    if (IsLeadByte(codePage, static_cast<unsigned char>(c)) && i + 1 < name.size()) {
      out.push_back(c);
      out.push_back(name[++i]);
      continue;
    }
    if (c == '\\') c = '/';
    // Repeated separators collapse as they are written: "a\\\\b" and "a//b" both become "a/b".
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

void DosDateTimeNow(uint16_t& date, uint16_t& time) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Years before 1980 are clamped because DOS dates count from 1980.
  const int year = std::max(local.tm_year + 1900, 1980);
  // Year offset in bits 9 to 15, month in 5 to 8, day in 0 to 4. The time has two-second
  // resolution: 14:30:45 gives 14<<11 | 30<<5 | 22.
  date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

void TZipFile::CheckIndex(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("Index out of range.");
}

void TZipFile::Hold(size_t more) {
  // The test comes before the addition, so a refused request leaves `heldBytes_` unchanged.
  if (heldBytes_ + more > ZipArchiveLimit())
    throw EZipFileError("the archive would grow beyond " + std::to_string(ZipArchiveLimit()) +
                        " bytes");
  heldBytes_ += more;
}

const std::string& TZipFile::EntryName(int i) const {
  CheckIndex(i);
  return files_[i].name;
}

UString TZipFile::EntryText(int i) const {
  CheckIndex(i);
  return DecodeZipName(central_[i]);
}

bool TZipFile::IsFolder(int i) const {
  // A name ending in "/" marks a folder.
  return !EntryName(i).empty() && EntryName(i).back() == '/';
}

bool TZipFile::IsLink(int i) const {
  CheckIndex(i);
  return IsUnixLink(central_[i]);
}

int TZipFile::IndexOf(std::string_view name) const {
  const auto it = names_.find(NameKey(NormaliseZipName(name)));
  return it == names_.end() ? -1 : it->second;
}

void TZipFile::IndexNames() {
  names_.clear();
  // emplace keeps an existing key, so a repeated name maps to its first entry.
  for (size_t i = 0; i < files_.size(); ++i)
    names_.emplace(NameKey(files_[i].name), static_cast<int>(i));
}

int TZipFile::AddEntry(std::string_view name, uint32_t externalAttributes) {
  const std::string normal = NormaliseZipName(name);
  // A name that exists after normalisation and case folding leaves the archive untouched.
  if (IndexOf(normal) >= 0) return -1;
  if (files_.size() >= 0xFFFF) throw EZipFileError("an archive holds at most 65535 entries");
  if (normal.size() > 0xFFFF) throw EZipFileError("an entry name is limited to 65535 bytes");
  // The name is counted twice, once for the local header and once for the central entry, plus
  // their fixed sizes.
  Hold(kEntryOverhead + 2 * normal.size());
  TLocalFile local;
  local.name = normal;
  DosDateTimeNow(local.fields.date, local.fields.time);
  TFileHeader central;
  // The central entry starts as a copy of the local fields with the same timestamp; the entry
  // holds no data until SetDeflated.
  central.fields = local.fields;
  central.externalAttributes = externalAttributes;
  central.name = normal;
  files_.push_back(std::move(local));
  central_.push_back(std::move(central));
  names_.emplace(NameKey(normal), Count() - 1);
  return Count() - 1;
}

void TZipFile::SetData(int i, std::string_view bytes) {
  CheckIndex(i);
  SetDeflated(i, DeflateBytes(bytes));
}

void TZipFile::SetDeflated(int i, DeflatedData deflated) {
  CheckIndex(i);
  if (deflated.data.size() > 0xFFFFFFFFu)
    throw EZipFileError("compressed data of 4 GiB or more does not fit an entry");
  TLocalFile& local = files_[i];
  const size_t before = local.data.size(), after = deflated.data.size();
  // Only growth is charged against the limit; shrinking releases the difference, clamped so the
  // count never goes below zero.
  if (after > before) {
    Hold(after - before);
  } else {
    heldBytes_ -= std::min(heldBytes_, before - after);
  }
  local.fields.versionNeeded = 20;
  // Flags are cleared, dropping any encryption or other flag a loaded entry carried.
  local.fields.flags = 0;
  local.fields.method = deflated.stored ? kMethodStored : kMethodDeflated;
  DosDateTimeNow(local.fields.date, local.fields.time);
  local.fields.crc32 = deflated.crc32;
  local.fields.compressedSize = static_cast<uint32_t>(deflated.data.size());
  local.fields.uncompressedSize = deflated.size;
  local.data = ZipBytes(std::move(deflated.data));
  TFileHeader& central = central_[i];
  central.versionMadeBy = 20;
  // The central entry mirrors the local header again; its offset stays zero until the archive is
  // written.
  central.fields = local.fields;
  central.diskNumberStart = 0;
  central.internalAttributes = 0;
  central.localHeaderOffset = 0;
  central.name = local.name;
  central.extra = local.extra;
  central.comment.clear();
}

void TZipFile::ReadData(int i, const ZipSink& out) const {
  CheckIndex(i);
  const TLocalFile& local = files_[i];
  const ZipEntryFields& f = local.fields;
  if (f.flags & kFlagEncrypted)
    throw EZipFileError(Quoted(*this, i) + " is encrypted, which is not supported");
  uint32_t crc = 0;
  if (f.method == kMethodStored) {
    // A stored entry must hold exactly its stated size, since its bytes are emitted as they are.
    if (local.data.size() != f.uncompressedSize)
      throw EZipFileError(Quoted(*this, i) + " is damaged: its stored size is wrong");
    std::string_view rest = local.data.view();
    while (!rest.empty()) {
      const std::string_view piece = rest.substr(0, kZipPieceSize);
      rest.remove_prefix(piece.size());
      crc = Crc32(piece, crc);
      // Pieces reach the sink before the CRC is compared at the end, so a mismatch is known only
      // after all the data was handed out.
      out(piece);
    }
  } else if (f.method == kMethodDeflated) {
    switch (InflateRaw(local.data.view(), f.uncompressedSize, out, crc)) {
      case InflateResult::kOk:
        break;
      case InflateResult::kTooLong:
        throw EZipFileError(Quoted(*this, i) + " inflates beyond its stated size");
      case InflateResult::kTooShort:
        throw EZipFileError(Quoted(*this, i) + " is damaged: it is shorter than its stated size");
      case InflateResult::kDamaged:
        throw EZipFileError(Quoted(*this, i) + " is damaged: its deflate data is not valid");
    }
  } else {
    // An unknown method throws before any byte reaches the sink.
    throw EZipFileError(Quoted(*this, i) + " uses compression method " + std::to_string(f.method) +
                        ", which is not supported");
  }
  if (crc != f.crc32) throw EZipFileCRCError(TextToUtf8(EntryText(i)));
}

std::string TZipFile::GetData(int i) const {
  CheckIndex(i);
  const uint32_t size = files_[i].fields.uncompressedSize;
  // The stated size is checked before `reserve`, so a header cannot force a huge allocation;
  // ReadData still checks the real length.
  if (size > ZipArchiveLimit())
    throw EZipFileError(Quoted(*this, i) + " is larger than " + std::to_string(ZipArchiveLimit()) +
                        " bytes");
  std::string data;
  data.reserve(size);
  ReadData(i, [&data](std::string_view piece) { data.append(piece); });
  return data;
}

void TZipFile::DropLast() {
  // This undoes what AddEntry and SetDeflated counted for the last entry: headers, name twice and
  // compressed data.
  heldBytes_ -= std::min(
      heldBytes_, kEntryOverhead + 2 * files_.back().name.size() + files_.back().data.size());
  names_.erase(NameKey(files_.back().name));
  files_.pop_back();
  central_.pop_back();
}

int TZipFile::AddDeflated(std::string_view name, uint32_t externalAttributes,
                          DeflatedData deflated) {
  const int i = AddEntry(name, externalAttributes);
  if (i < 0) return -1;
  try {
    SetDeflated(i, std::move(deflated));
  } catch (...) {
    // An entry whose data was refused is removed, so a throw leaves the archive as it was before
    // the call.
    DropLast();
    throw;
  }
  return i;
}

int TZipFile::AddFile(const std::filesystem::path& source, std::string_view name,
                      uint32_t externalAttributes) {
  // The name is checked before the file is read and deflated, so an existing name costs no
  // compression work.
  if (IndexOf(name) >= 0) return -1;
  return AddDeflated(name, externalAttributes, DeflateFile(source));
}

void TZipFile::SetComment(std::string comment) {
  // The end record stores the comment length in 16 bits.
  if (comment.size() > 0xFFFF) throw EZipFileError("an archive comment is limited to 65535 bytes");
  comment_ = std::move(comment);
}

}  // namespace bv::library
