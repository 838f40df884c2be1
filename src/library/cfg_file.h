// Key=value configuration files: one NAME=value a line (the first "=" separates), names found
// ignoring case and written in upper case, values escaped so that each stays on one line.
// Lines without "=" are kept and never read. Files are read with or without a byte-order mark
// and always written as UTF-8 with its mark and CR LF, through a temporary file that replaces
// the old one only when complete.
#pragma once

#include <string>
#include <vector>

#include "base/ustring.h"

namespace bv::library {

// CR as "#13", LF as "#10". A "#" that would read back as an escape gets "#space" after it,
// which reading removes, so every value comes back as written.
UString CfgEscape(UStringView value);
// "#13" to CR, "#10" to LF, then "#space" removed, each over the whole value.
UString CfgUnescape(UStringView value);

class TCfg {
 public:
  std::vector<UString> Lines;
  UString FileName;  // the file last loaded

  // The lines of the file; false (and no lines) when it cannot be read.
  bool LoadFromFile(UStringView path);
  // False (errno set) when the file could not be replaced; the old one is then whole.
  bool SaveToFile(UStringView path) const;
  std::string Serialize() const;

  // The index of the first line whose name matches ignoring case, or -1.
  int IndexOfName(UStringView name) const;
  // The stored (escaped) value of the name, "" when absent.
  UString Values(UStringView name) const;
  // Sets the stored value; an empty value removes the line.
  void SetValues(UStringView name, UStringView value);
};

// Clears cfg, remembers the path (an empty one means cfg's last file) and loads the file when it
// exists; the file's folder is created with its parents. A relative path is taken from the
// current folder.
void LoadCfg(UStringView path, TCfg& cfg);

// The unescaped value of the key in the file, or the default when it is missing or empty. With
// write, the default is stored first (an empty default removes the key). Calls are serialised
// within the process, so two threads writing one file lose nothing.
UString CfgValue(UStringView path, UStringView key, UStringView defaultValue, bool write = false);

}  // namespace bv::library
