// Tests and operations on single files: existence, size, times, copy, move and delete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "library/general_handlers.h"
#include "library/script_path.h"
#include "script/call_args.h"

namespace bv::library {

namespace {

// Local time at the two-second resolution of DOS date-times, counted as if it were UTC, minus
// eight hours whatever the zone argument says: on a UTC+8 system that is the Unix time.
int32_t ScriptFileTime(time_t when) {
  tm local{};
  if (!::localtime_r(&when, &local)) return 0;
  if (local.tm_year < 80 || local.tm_year > 207) return 0;  // outside DOS date-times
  local.tm_sec &= ~1;
  const int64_t seconds = static_cast<int64_t>(::timegm(&local)) - 8 * 3600;
  return static_cast<int32_t>(seconds);
}

}  // namespace

Value IsFile(HostCall& call, Interpreter&) {
  std::error_code ec;
  const fs::path path = ResolveScriptPath(ArgText(call, 0));
  return Value(!path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec));
}

Value GetFileSize(HostCall& call, Interpreter&) {
  const auto entry = FindFirstEntry(ArgText(call, 0));
  struct stat st;
  if (!entry || ::lstat(entry->c_str(), &st) != 0) return Value(-1);
  if (S_ISLNK(st.st_mode)) ::stat(entry->c_str(), &st);
  return Value(static_cast<int32_t>(static_cast<uint32_t>(st.st_size)));
}

Value CopyFile(HostCall& call, Interpreter&) {
  const fs::path source = ResolveScriptPath(ArgText(call, 0));
  const fs::path target = ResolveScriptPath(ArgText(call, 1));
  const bool failIfExists = ArgBool(call, 2);
  struct stat st;
  if (failIfExists && ::lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return Value(false);
  }
  return Value(CopyFileReplacing(source, target));
}

// A link (to a folder too) goes away itself; errno stays for getlasterror when it fails.
Value DeleteFile(HostCall& call, Interpreter&) {
  const fs::path path = ResolveScriptPath(ArgText(call, 0));
  return Value(!path.empty() && ::unlink(path.c_str()) == 0);
}

Value RenameFile(HostCall& call, Interpreter&) {
  return Value(MoveEntry(ResolveScriptPath(ArgText(call, 0)), ResolveScriptPath(ArgText(call, 1))));
}

Value GetFileTime(HostCall& call, Interpreter&) {
  const UString name = ArgText(call, 0);
  const int32_t kind = ArgInt(call, 1);
  ArgInt(call, 2);  // accepted, not used
  const auto entry = FindFirstEntry(name);
  if (!entry) return Value(0);
  struct statx sx {};
  if (::statx(AT_FDCWD, entry->c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return Value(0);
  }
  time_t when;
  switch (kind) {
    case 0:
      when = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
      break;
    case 1:
      when = sx.stx_mtime.tv_sec;
      break;
    case 2:
      when = sx.stx_atime.tv_sec;
      break;
    default:
      return Value(0);
  }
  return Value(ScriptFileTime(when));
}

}  // namespace bv::library
