// fuzz-libs: bv_library
// Untrusted archives: refused with an error or read within bounds; every extraction stays within
// its stated size, a name let through for unpacking cannot leave the target, and what is read
// writes out and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/zip_file.h"
#include "library/zip_names.h"

namespace {

using bv::library::EZipFileError;
using bv::library::TZipFile;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckUnpackName(const bv::UString& name) {
  std::vector<bv::UString> parts;
  std::string reason;
  if (!bv::library::SplitUnpackPath(name, parts, reason)) return;
  Check(!parts.empty());
  for (const bv::UString& part : parts) {
    Check(!part.empty() && part != u"." && part != u"..");
    Check(part.find_first_of(u"/\\", 0) == bv::UString::npos);
    Check(part.find(u'\0') == bv::UString::npos);
  }
  Check(!(parts[0].size() == 2 && parts[0][1] == u':'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = (bv::library::SetZipArchiveLimit(8u << 20), true);
  (void)limited;
  TZipFile zip;
  try {
    zip.Parse(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const EZipFileError&) {
    return 0;
  }
  for (int i = 0; i < zip.Count(); ++i) {
    const uint32_t stated = zip.Files()[i].fields.uncompressedSize;
    uint64_t produced = 0;
    try {
      zip.ReadData(i, [&](std::string_view piece) {
        produced += piece.size();
        Check(produced <= stated);
      });
      Check(produced == stated);
    } catch (const EZipFileError&) {
    }
    CheckUnpackName(zip.EntryText(i));
  }
  std::string written;
  zip.WriteTo([&written](std::string_view piece) { written.append(piece); });
  TZipFile back;
  back.Parse(written);
  Check(back.Count() == zip.Count());
  Check(back.Comment() == zip.Comment());
  for (int i = 0; i < zip.Count(); ++i) {
    Check(back.EntryName(i) == zip.EntryName(i));
    Check(back.Files()[i].data.view() == zip.Files()[i].data.view());
    Check(back.Files()[i].fields.crc32 == zip.Files()[i].fields.crc32);
  }
  return 0;
}
