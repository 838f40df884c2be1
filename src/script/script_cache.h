// The process-wide cache of script texts by path, so a script started many times is read and
// parsed once per process. A file "noscriptcache.lock" in the installation folder turns reading
// from it off (for script development); it is still written.
#pragma once

#include "base/ustring.h"

namespace bv {

class ScriptCache {
 public:
  // The cached text, or "" when there is none or reading is turned off.
  static UString Read(UStringView path);
  static void Write(UStringView path, UStringView text);
  static void Clear();
  static bool ReadingEnabled();
};

}  // namespace bv
