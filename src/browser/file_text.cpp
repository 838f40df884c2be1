/*
 * Picks an installation text file's encoding from its byte-order mark, then from UTF-8 validity,
 * and otherwise uses the system code page. FileText records that choice so EncodeFileText can
 * write the same byte form back.
 */
#include "browser/file_text.h"

#include <utility>

#include "text/charset.h"
#include "text/codepage.h"

namespace bv {

FileText DecodeFileText(std::string_view bytes) {
  FileText file;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    file.codePage = kCodePageUtf8;
    file.marked = true;
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    file.codePage = kCodePageUtf16Le;
    // bigEndian is set only for the FE FF mark.
    file.bigEndian = bytes[0] == '\xFE';
    file.marked = true;
  } else {
    file.codePage = IsValidUtf8(bytes) ? kCodePageUtf8 : SystemCodePage();
  }
  file.text = BytesToText(bytes, file.codePage);
  return file;
}

std::string EncodeFileText(const FileText& file) {
  std::string bytes = EncodeCodePage(file.text, file.codePage);
  if (file.bigEndian) {
    // The encoder produces little-endian pairs, and swapping each pair makes them big-endian, so
    // 41 00 becomes 00 41.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      std::swap(bytes[i], bytes[i + 1]);
  }
  if (!file.marked) return bytes;
  // The mark is written back only when the file had one.
  if (file.codePage == kCodePageUtf8) return "\xEF\xBB\xBF" + bytes;
  return (file.bigEndian ? "\xFE\xFF" : "\xFF\xFE") + bytes;
}

}  // namespace bv
