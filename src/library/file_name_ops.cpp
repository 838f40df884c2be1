// Taking file names apart; only expandfilename, getfileext and getfilename look at the current
// folder, and none of them touches a file.
#include <filesystem>

#include "base/ascii_text.h"
#include "library/general_handlers.h"
#include "script/call_args.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv::library {

namespace {

UString CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  // Without a readable current folder, "/" is used as the base for expansion.
  return ec ? UString(u"/") : Utf8ToText(cwd.string());
}

UString Expanded(UStringView path) {
  return ExpandFileName(path, CurrentFolder());
}

}  // namespace

// Written paths use "/", whichever separator the script wrote.
Value GetFileDir(HostCall& call, Interpreter&) {
  // Backslashes become slashes first, so "a\b\c.txt" gives "a/b/", trailing slash kept; a name
  // with no slash gives "".
  const UString path = BackslashesToSlashes(ArgText(call, 0));
  const size_t slash = path.rfind(u'/');
  return Value(slash == UString::npos ? UString() : path.substr(0, slash + 1));
}

Value GetFileExt(HostCall& call, Interpreter&) {
  const UString path = Expanded(ArgText(call, 0));
  const size_t dot = path.rfind(u'.');
  const size_t slash = path.rfind(u'/');
  // A dot before the last slash belongs to a folder: "dir.d/file" has no extension. The result
  // keeps the dot, as in ".txt".
  if (dot == UString::npos || (slash != UString::npos && dot < slash)) return Value(UString());
  return Value(path.substr(dot));
}

Value GetFileName(HostCall& call, Interpreter&) {
  // The path is expanded against the current folder first, so the last part comes after the last
  // slash of the full path.
  const UString path = Expanded(ArgText(call, 0));
  const size_t slash = path.rfind(u'/');
  return Value(slash == UString::npos ? path : path.substr(slash + 1));
}

Value ExpandFileNameOp(HostCall& call, Interpreter&) {
  return Value(Expanded(ArgText(call, 0)));
}

Value ReplaceFileNameChars(HostCall& call, Interpreter&) {
  static constexpr std::u16string_view kRemoved = u"\u3000\r\n\\/:*?\"|<>";
  UString out;
  for (char16_t c : ArgText(call, 0)) {
    // Each character in kRemoved is dropped, not replaced: "a:b?." loses ":" and "?".
    if (kRemoved.find(c) == std::u16string_view::npos) out.push_back(c);
  }
  // Trailing dots go last, so "a:b?." ends as "ab"; a name made only of dots becomes empty.
  while (!out.empty() && out.back() == u'.')
    out.pop_back();
  return Value(std::move(out));
}

}  // namespace bv::library
