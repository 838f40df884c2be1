/*
 * Lists the function names a library file exports, for the script function getDllMethod.
 * ExportNames picks the ELF or PE reader by the file's leading bytes. Both readers read fields
 * through Reader, which checks every read against the image's length. Each reader stops at the
 * first field it cannot read and returns the names it has found so far. GetDllMethod loads the
 * whole file into memory first and returns the names as a script array.
 */
#include "script/dll_exports.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "script/call_args.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

using script::FunctionRow;
using script::HostCall;
using script::Value;

// Larger files are not read: no library of interest comes near it.
constexpr std::uintmax_t kMaxImageSize = 512u << 20;
// Names longer than this are taken as damage rather than read on to the end of the file.
constexpr size_t kMaxNameLength = 4096;

// Reads fixed-size little- or big-endian numbers at offsets, refusing any outside the image.
class Reader {
 public:
  Reader(std::string_view image, bool bigEndian) : image_(image), big_(bigEndian) {}

  std::optional<uint64_t> Read(uint64_t offset, unsigned width) const {
    // Written as a subtraction so that a huge offset cannot wrap around. With 100 bytes, offset 98
    // and width 4 fail because 4 > 2.
    if (offset > image_.size() || width > image_.size() - offset) return std::nullopt;
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      // A big-endian read takes the bytes in order; a little-endian read starts at the last one.
      // So bytes 01 02 give 0x0102 big-endian and 0x0201 little-endian.
      const auto byte = static_cast<unsigned char>(image_[offset + (big_ ? i : width - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

  // A zero-terminated name within [offset, limit); nothing when it runs past either.
  std::optional<std::string> Name(uint64_t offset, uint64_t limit) const {
    limit = std::min<uint64_t>(limit, image_.size());
    if (offset >= limit) return std::nullopt;
    const std::string_view rest = image_.substr(offset, limit - offset);
    const size_t end = rest.find('\0');
    // A name with no terminator before the limit, or one longer than kMaxNameLength bytes, gives
    // nothing.
    if (end == std::string_view::npos || end > kMaxNameLength) return std::nullopt;
    return std::string(rest.substr(0, end));
  }

  uint64_t size() const { return image_.size(); }

 private:
  std::string_view image_;
  bool big_;
};

// ELF: defined global or weak functions of the dynamic symbol table (.dynsym), named through
// its linked string table.
std::vector<std::string> ElfExports(std::string_view image) {
  std::vector<std::string> names;
  if (image.size() < 16) return names;
  // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 the data order (1
  // little-endian, 2 big-endian); any other value gives no names.
  const bool is64 = image[4] == 2;
  if (image[4] != 1 && !is64) return names;
  if (image[5] != 1 && image[5] != 2) return names;
  const Reader r(image, image[5] == 2);
  const unsigned word = is64 ? 8 : 4;
  // The offset, entry size and entry count of the section header table sit at different places in
  // 32-bit and 64-bit headers. Entries smaller than a section header are refused.
  const auto sectionTable = r.Read(is64 ? 0x28 : 0x20, word);
  const auto entrySize = r.Read(is64 ? 0x3A : 0x2E, 2);
  const auto count = r.Read(is64 ? 0x3C : 0x30, 2);
  if (!sectionTable || !entrySize || !count || *entrySize < (is64 ? 0x40u : 0x28u)) return names;
  // Fields of a section header: type, link, offset, size, entry size.
  struct Section {
    uint64_t type = 0, link = 0, offset = 0, size = 0, entrySize = 0;
  };
  auto section = [&](uint64_t i) -> std::optional<Section> {
    const uint64_t at = *sectionTable + i * *entrySize;
    const auto type = r.Read(at + 4, 4);
    const auto offset = r.Read(at + (is64 ? 0x18 : 0x10), word);
    const auto size = r.Read(at + (is64 ? 0x20 : 0x14), word);
    const auto link = r.Read(at + (is64 ? 0x28 : 0x18), 4);
    const auto entry = r.Read(at + (is64 ? 0x38 : 0x24), word);
    if (!type || !offset || !size || !link || !entry) return std::nullopt;
    return Section{*type, *link, *offset, *size, *entry};
  };
  constexpr uint64_t kDynSym = 11;
  // Only the first dynamic symbol table is read: the loop returns after it, or at the first
  // unreadable section header.
  for (uint64_t i = 0; i < *count; ++i) {
    const auto symbols = section(i);
    if (!symbols) return names;
    if (symbols->type != kDynSym) continue;
    const auto strings = section(symbols->link);
    const uint64_t symbolSize = is64 ? 24 : 16;
    if (!strings || symbols->entrySize < symbolSize) return names;
    if (symbols->offset > r.size() || symbols->size > r.size() - symbols->offset) return names;
    // Name clamps this end to the image again, so a string size larger than the file cannot read
    // past it.
    const uint64_t stringsEnd = strings->offset + std::min(strings->size, r.size());
    // Symbol 0 is the null entry, so reading starts at 1. The count uses the table's own entry
    // size, which may be larger than 16 or 24 bytes.
    for (uint64_t s = 1; s < symbols->size / symbols->entrySize; ++s) {
      const uint64_t at = symbols->offset + s * symbols->entrySize;
      const auto name = r.Read(at, 4);
      const auto info = r.Read(at + (is64 ? 4 : 12), 1);
      const auto sectionIndex = r.Read(at + (is64 ? 6 : 14), 2);
      if (!name || !info || !sectionIndex) break;
      // The low four bits of the info byte give the symbol type and the high four bits its
      // binding.
      const unsigned type = *info & 0xF, binding = *info >> 4;
      constexpr unsigned kFunc = 2, kGnuIFunc = 10, kGlobal = 1, kWeak = 2;
      // Keeps plain or indirect functions that are global or weak and defined. Section index 0
      // marks an undefined, imported symbol.
      if ((type != kFunc && type != kGnuIFunc) || (binding != kGlobal && binding != kWeak) ||
          *sectionIndex == 0)
        continue;
      if (auto text = r.Name(strings->offset + *name, stringsEnd); text && !text->empty())
        names.push_back(std::move(*text));
    }
    return names;
  }
  return names;
}

// PE: the names of the export directory (data directory 0), its addresses mapped to file
// offsets through the section table.
std::vector<std::string> PeExports(std::string_view image) {
  std::vector<std::string> names;
  const Reader r(image, false);
  const auto peAt = r.Read(0x3C, 4);
  if (!peAt || r.Read(*peAt, 4) != 0x00004550u) return names;  // "PE\0\0"
  const uint64_t coff = *peAt + 4;
  const auto sectionCount = r.Read(coff + 2, 2);
  const auto optionalSize = r.Read(coff + 16, 2);
  const uint64_t optional = coff + 20;
  const auto magic = r.Read(optional, 2);
  if (!sectionCount || !optionalSize || !magic) return names;
  // The optional-header magic 0x20B (PE32+) puts the data directories 112 bytes in, and 0x10B puts
  // them 96 bytes in; any other magic is refused.
  const uint64_t directories = optional + (*magic == 0x20B ? 112 : 96);
  if (*magic != 0x10B && *magic != 0x20B) return names;
  const auto exportRva = r.Read(directories, 4);
  if (!exportRva || *exportRva == 0) return names;
  // Where each section's addresses lie in the file.
  struct Section {
    uint64_t address = 0, span = 0, offset = 0;
  };
  std::vector<Section> sections;
  constexpr uint64_t kMaxSections = 1024;
  // Reads at most kMaxSections headers of 40 bytes each, starting right after the optional header
  // at its stated size.
  for (uint64_t i = 0; i < std::min(*sectionCount, kMaxSections); ++i) {
    const uint64_t at = optional + *optionalSize + i * 40;
    const auto virtualSize = r.Read(at + 8, 4);
    const auto virtualAddress = r.Read(at + 12, 4);
    const auto rawSize = r.Read(at + 16, 4);
    const auto rawOffset = r.Read(at + 20, 4);
    if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) break;
    // Takes the larger of the virtual and raw sizes, so an address in either part maps to a file
    // offset.
    sections.push_back({*virtualAddress, std::max(*virtualSize, *rawSize), *rawOffset});
  }
  auto fileOffset = [&sections](uint64_t rva) -> std::optional<uint64_t> {
    for (const Section& s : sections)
      if (rva >= s.address && rva - s.address < s.span) return s.offset + (rva - s.address);
    return std::nullopt;
  };
  const auto directory = fileOffset(*exportRva);
  if (!directory) return names;
  // Offset 24 of the export directory holds the number of names, and offset 32 the address of the
  // name pointer table.
  const auto nameCount = r.Read(*directory + 24, 4);
  const auto nameTableRva = r.Read(*directory + 32, 4);
  if (!nameCount || !nameTableRva) return names;
  const auto nameTable = fileOffset(*nameTableRva);
  // Each table entry is 4 bytes, so a count above a quarter of the file size cannot fit and is
  // refused before the loop.
  if (!nameTable || *nameCount > r.size() / 4) return names;
  for (uint64_t i = 0; i < *nameCount; ++i) {
    const auto rva = r.Read(*nameTable + i * 4, 4);
    if (!rva) break;
    const auto at = fileOffset(*rva);
    if (!at) continue;
    if (auto text = r.Name(*at, r.size()); text && !text->empty())
      names.push_back(std::move(*text));
  }
  return names;
}

Value GetDllMethod(HostCall& call, TDoScript&) {
  std::vector<UString> names;
  // Null or an empty text gives an empty array without touching the file system.
  const UString file = call.Arg(0).IsNull() ? UString() : ArgText(call, 0);
  if (!file.empty()) {
    const std::filesystem::path path(TextToUtf8(ExpandPath(file)));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file, one larger than kMaxImageSize, or a short read gives an empty
    // array.
    if (!ec && in && size <= kMaxImageSize) {
      std::string image(size, '\0');
      if (in.read(image.data(), static_cast<std::streamsize>(size)))
        for (const std::string& name : ExportNames(image))
          names.push_back(Utf8ToText(name));
    }
  }
  return TextArray(names);
}

constexpr FunctionRow<TDoScript> kRows[] = {
    {u"function  getDllMethod(File:string=''):arraystring;", GetDllMethod,
     "The names of the functions a shared library file (ELF or PE) exports."},
};

}  // namespace

std::vector<std::string> ExportNames(std::string_view image) {
  if (image.substr(0, 4) == std::string_view("\x7F"
                                             "ELF",
                                             4))
    return ElfExports(image);
  if (image.substr(0, 2) == "MZ") return PeExports(image);
  return {};
}

const std::span<const FunctionRow<TDoScript>> kLibraryExportFunctions = kRows;

}  // namespace bv
