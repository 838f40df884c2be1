/*
 * Turns an entry's stored name bytes into text and decides which names may be unpacked.
 * DecodeZipName tries the UTF-8 flag, then a Unicode path extra field whose CRC matches the stored
 * bytes, then UTF-8 validity for Unix or Mac hosts, and falls back to the system code page.
 * EncodeZipName writes only code-page bytes, so names this program stores come back through that
 * last branch. SplitUnpackPath is the gate used both when unpacking and when a name to add is
 * checked.
 */
#include "library/zip_names.h"

#include <sys/stat.h>

#include "library/zip_file.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/raw_deflate.h"

namespace bv::library {

namespace {

constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kUnicodePathField = 0x7075;
constexpr int kHostUnix = 3;
constexpr int kHostMac = 19;

// The bytes are read without a bounds check, so callers must ensure at + 2 <= s.size().
uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               static_cast<unsigned char>(s[at + 1]) << 8);
}

uint32_t Le32(const std::string& s, size_t at) {
  // The low half comes first, e.g. bytes 01 02 03 04 give 0x04030201.
  return Le16(s, at) | static_cast<uint32_t>(Le16(s, at + 2)) << 16;
}

// The UTF-8 name of a Unicode path field whose CRC matches the stored name, if there is one.
bool UnicodePathField(const TFileHeader& entry, std::string& utf8) {
  const std::string& extra = entry.extra;
  size_t at = 0;
  // The loop walks the extra field's id, size and data records. A record claiming more bytes than
  // remain ends the search with no name.
  while (at + 4 <= extra.size()) {
    const uint16_t id = Le16(extra, at);
    const size_t size = Le16(extra, at + 2);
    if (at + 4 + size > extra.size()) return false;
    // The field holds a version byte that must be 1, the CRC at at+5, then the name from at+9.
    // Hence size >= 5, and the name is size - 5 bytes long.
    if (id == kUnicodePathField && size >= 5 && extra[at + 4] == 1 &&
        Le32(extra, at + 5) == Crc32(entry.name)) {
      utf8 = NormaliseZipName(std::string_view(extra).substr(at + 9, size - 5), false);
      return IsValidUtf8(utf8);
    }
    at += 4 + size;
  }
  return false;
}

}  // namespace

bool HasUtf8Name(const TFileHeader& entry) {
  // The upper byte of versionMadeBy holds the host system.
  const int host = entry.versionMadeBy >> 8;
  return (entry.fields.flags & kFlagUtf8) ||
         ((host == kHostUnix || host == kHostMac) && IsValidUtf8(entry.name));
}

UString DecodeZipName(const TFileHeader& entry) {
  if (entry.fields.flags & kFlagUtf8) return Utf8ToText(entry.name);
  std::string utf8;
  if (UnicodePathField(entry, utf8)) return Utf8ToText(utf8);
  return HasUtf8Name(entry) ? Utf8ToText(entry.name) : AnsiToText(entry.name);
}

std::string EncodeZipName(UStringView name) {
  return TextToAnsi(name);
}

bool IsUnixLink(const TFileHeader& entry) {
  const int host = entry.versionMadeBy >> 8;
  if (host != kHostUnix && host != kHostMac) return false;
  // The Unix mode bits sit in the upper 16 bits of the external attributes.
  const mode_t mode = static_cast<mode_t>(entry.externalAttributes >> 16);
  return S_ISLNK(mode);
}

bool SplitUnpackPath(UStringView name, std::vector<UString>& parts, std::string& reason) {
  parts.clear();
  if (name.find(u'\0') != UStringView::npos) {
    reason = "the name holds a NUL character";
    return false;
  }
  UString normal;
  // Backslashes count as separators, so "..\x" written by a Windows tool is caught too.
  for (char16_t c : name)
    normal.push_back(c == u'\\' ? u'/' : c);
  if (!normal.empty() && normal[0] == u'/') {
    reason = "the name is an absolute path";
    return false;
  }
  if (normal.size() >= 2 && normal[1] == u':' &&
      ((normal[0] >= u'A' && normal[0] <= u'Z') || (normal[0] >= u'a' && normal[0] <= u'z'))) {
    reason = "the name starts with a drive letter";
    return false;
  }
  size_t start = 0;
  // The <= lets the loop visit the part after the last slash, e.g. "a//./b/" yields the parts a
  // and b, with the empty and "." parts dropped.
  while (start <= normal.size()) {
    size_t end = normal.find(u'/', start);
    if (end == UString::npos) end = normal.size();
    UString part = normal.substr(start, end - start);
    if (part == u"..") {
      reason = "the name climbs out of the target folder with \"..\"";
      return false;
    }
    if (!part.empty() && part != u".") parts.push_back(std::move(part));
    start = end + 1;
  }
  // Names made only of slashes and dots, such as "./", fail here.
  if (parts.empty()) {
    reason = "the name is empty";
    return false;
  }
  return true;
}

}  // namespace bv::library
