// Ini files with the semantics of the Windows private-profile functions: sections and keys found
// ignoring case (the first of each counts), blanks around keys and values ignored, a value in
// matching quotes read without them; writing changes only the line it concerns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ustring.h"

namespace bv::library {

class IniFile {
 public:
  // Bytes as stored: UTF-16 LE with its mark, UTF-8 with its mark, valid UTF-8, else the system
  // code page. Writing keeps the encoding (a new file is written in the system code page).
  static IniFile Parse(std::string_view bytes);
  std::string Serialize() const;

  std::optional<UString> Get(UStringView section, UStringView key) const;
  void Set(UStringView section, UStringView key, UStringView value);

 private:
  enum class Encoding { kAnsi, kUtf8, kUtf8Mark, kUtf16Le };

  // Index of the first section header of that name, or npos.
  size_t FindSection(UStringView section) const;
  // The lines of the section that starts at header (exclusive), up to the next header.
  size_t SectionEnd(size_t header) const;
  size_t FindKey(size_t header, UStringView key) const;

  std::vector<UString> lines_;
  Encoding encoding_ = Encoding::kAnsi;
};

}  // namespace bv::library
