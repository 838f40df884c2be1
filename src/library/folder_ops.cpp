// Folders: listings, existence and creation, move and delete.
#include <sys/stat.h>

#include <algorithm>

#include "library/file_mask.h"
#include "library/general_handlers.h"
#include "library/script_path.h"
#include "library/trash.h"
#include "script/call_args.h"

namespace bv::library {

namespace {

// Names of the folder's entries that match the mask, hidden ones (a leading ".") left out, in
// name order so that the result does not depend on the file system.
UString List(UStringView folderName, UStringView mask, bool folders) {
  const fs::path folder = ResolveScriptPath(folderName);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return UString();
  std::vector<UString> names;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    if (it->is_directory(kindError) != folders) continue;
    if (!folders && !it->is_regular_file(kindError)) continue;
    UString text = Utf8ToText(name);
    if (MatchesFileMask(text, mask)) names.push_back(std::move(text));
  }
  std::sort(names.begin(), names.end());
  UString out;
  for (const UString& name : names) {
    if (!out.empty()) out += u"||";
    out += name;
  }
  return out;
}

}  // namespace

Value GetDirs(HostCall& call, Interpreter&) {
  return Value(List(ArgText(call, 0), u"*", true));
}

Value GetFiles(HostCall& call, Interpreter&) {
  return Value(List(ArgText(call, 0), ArgText(call, 1), false));
}

Value IsDir(HostCall& call, Interpreter&) {
  const fs::path path = ResolveScriptPath(ArgText(call, 0));
  const bool create = ArgBool(call, 1);
  std::error_code ec;
  if (path.empty()) return Value(false);
  if (create && !fs::is_directory(path, ec)) fs::create_directories(path, ec);
  return Value(fs::is_directory(path, ec));
}

// The folder goes to the user's trash, restorable. Only where there is no trash for it is it
// deleted for good, and the script's host is told so. A link to a folder is removed as a link;
// what it points at stays.
Value DeleteDir(HostCall& call, Interpreter&) {
  const fs::path path = ResolveScriptPath(ArgText(call, 0));
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return Value(false);
  std::error_code ec;
  if (S_ISLNK(st.st_mode)) return Value(fs::is_directory(path, ec) && fs::remove(path, ec));
  if (!S_ISDIR(st.st_mode)) return Value(false);
  const fs::path full = fs::absolute(path, ec).lexically_normal();
  switch (MoveToTrash(full)) {
    case TrashResult::kTrashed:
      return Value(true);
    case TrashResult::kFailed:
      return Value(false);
    case TrashResult::kNoTrash:
      break;
  }
  fs::remove_all(full, ec);
  if (ec) return Value(false);
  call.script.Notify(u"deletedir: there is no trash for \"" + Utf8ToText(full.string()) +
                     u"\"; it was deleted for good");
  return Value(true);
}

Value MoveDir(HostCall& call, Interpreter&) {
  return Value(MoveEntry(ResolveScriptPath(ArgText(call, 0)), ResolveScriptPath(ArgText(call, 1))));
}

}  // namespace bv::library
