// Text files of the installation served as pages: decoded in the encoding they are written in
// and written back in the same one, byte-order mark included.
#pragma once

#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

struct FileText {
  UString text;  // without the byte-order mark
  int codePage = 0;
  bool bigEndian = false;  // UTF-16 with the mark FE FF
  bool marked = false;
};

// A byte-order mark decides; without one, valid UTF-8 is UTF-8 and anything else the system
// code page.
FileText DecodeFileText(std::string_view bytes);

// The text in the encoding it was read in, with its mark when it had one.
std::string EncodeFileText(const FileText& file);

}  // namespace bv
