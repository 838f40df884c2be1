// readini and saveini over our own ini reader and writer.
#include <mutex>

#include "base/file_io.h"
#include "library/general_handlers.h"
#include "library/ini_file.h"
#include "library/script_path.h"
#include "script/call_args.h"

namespace bv::library {

namespace {

// Read-modify-write of one file must not interleave with another thread's.
std::mutex& IniMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

Value ReadIni(HostCall& call, Interpreter&) {
  const fs::path path = ResolveUnderAppPath(ArgText(call, 0));
  const UString section = ArgText(call, 1);
  const UString key = ArgText(call, 2);
  Value fallback(ArgText(call, 3));
  std::string bytes;
  {
    std::lock_guard lock(IniMutex());
    if (!ReadWholeFile(path, bytes)) return fallback;
  }
  auto value = IniFile::Parse(bytes).Get(section, key);
  return value ? Value(std::move(*value)) : fallback;
}

// A relative path lies below the installation folder, whose missing folders are created; a
// failed write raises.
Value SaveIni(HostCall& call, Interpreter&) {
  const UString name = ArgText(call, 0);
  const fs::path path = ResolveUnderAppPath(name);
  const UString section = ArgText(call, 1);
  const UString key = ArgText(call, 2);
  const UString value = ArgText(call, 3);
  std::error_code ec;
  const bool relative = name.empty() || (name[0] != u'/' && name[0] != u'\\');
  if (relative && path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::lock_guard lock(IniMutex());
  std::string bytes;
  ReadWholeFile(path, bytes);
  IniFile ini = IniFile::Parse(bytes);
  ini.Set(section, key, value);
  if (!ReplaceFile(path, ini.Serialize())) {
    script::ThrowError(u"Cannot write ini file \"" + Utf8ToText(path.string()) + u"\". " +
                       ErrnoText(errno));
  }
  return Value(0);
}

}  // namespace bv::library
