// readfile and savefile: whole text files in a chosen encoding, serialised by the global lock.
#include <mutex>

#include "base/file_io.h"
#include "library/general_handlers.h"
#include "library/script_path.h"
#include "script/call_args.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/global_lock.h"

namespace bv::library {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kLineBreak = "\r\n";

// Encoding codes of the two functions.
constexpr int kByMark = -1;
constexpr int kAnsi = 1;
constexpr int kUtf16 = 2;

std::string Utf16Le(UStringView text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix) {
  return bytes.starts_with(prefix) ? bytes.substr(prefix.size()) : bytes;
}

bool HasMark(std::string_view bytes) {
  return bytes.starts_with(kUtf8Mark) || bytes.starts_with(kUtf16LeMark) ||
         bytes.starts_with(kUtf16BeMark);
}

bool IsAscii(UStringView text) {
  for (char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

UString Decode(std::string_view bytes, int code) {
  switch (code) {
    case kByMark:
      // Without a mark, bytes that are valid UTF-8 are UTF-8 (text files on Linux), others the
      // system code page: the rule the runner uses for script files.
      return BytesToText(bytes, kNoCodePage);
    case kAnsi:
      return AnsiToText(bytes);
    case kUtf16:
      return DecodeCodePage(WithoutPrefix(bytes, kUtf16LeMark), kCodePageUtf16Le);
    default:
      return Utf8ToText(WithoutPrefix(bytes, kUtf8Mark));
  }
}

// What replacing the file writes.
std::string ReplacingBytes(const std::string& ansi, const UString& text, int code) {
  if (code == kAnsi) return ansi.empty() ? ansi : ansi + std::string(kLineBreak);
  if (code == kUtf16) {
    std::string out(kUtf16LeMark);
    if (!text.empty()) out += Utf16Le(text) + Utf16Le(u"\r\n");
    return out;
  }
  return TextToUtf8(text);
}

bool Append(const fs::path& path, const std::string& ansi, const UString& text, int code) {
  if (code == kAnsi) return AppendToFile(path, std::string_view(ansi.c_str()));
  if (code == kUtf16) return AppendToFile(path, Utf16Le(text));
  std::string existing;
  ReadWholeFile(path, existing);  // a new file counts as empty
  if (HasMark(existing)) return AppendToFile(path, TextToUtf8(text));
  if (IsAscii(text)) return AppendToFile(path, ansi);
  // Non-ASCII text joins a file without a mark: the file becomes UTF-8 with a mark first.
  std::string whole(kUtf8Mark);
  whole += TextToUtf8(AnsiToText(existing));
  whole += TextToUtf8(text);
  return ReplaceFile(path, whole);
}

}  // namespace

// The result is the decoded text as a byte string in the system code page.
Value ReadFile(HostCall& call, Interpreter&) {
  const UString name = ArgText(call, 0);
  const int code = ArgInt(call, 1);
  GlobalLockGuard lock(GlobalLock());
  std::string bytes;
  if (!ReadWholeFile(ResolveScriptPath(name), bytes)) return Value::FromBytes(std::string());
  return Value::FromBytes(TextToAnsi(Decode(bytes, code)));
}

Value SaveFile(HostCall& call, Interpreter&) {
  const UString name = ArgText(call, 0);
  const std::string ansi = ValueToAnsi(call.Arg(1));
  const bool append = ArgBool(call, 2);
  const int code = ArgInt(call, 3);
  // Through the code page and back, as the text is stored.
  const UString text = AnsiToText(ansi);
  GlobalLockGuard lock(GlobalLock());
  const fs::path path = ResolveUnderAppPath(name);
  std::error_code ec;
  if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
    fs::create_directories(path.parent_path(), ec);
  }
  const bool ok =
      append ? Append(path, ansi, text, code) : ReplaceFile(path, ReplacingBytes(ansi, text, code));
  if (!ok) {
    call.ReportError(u"Cannot write file \"" + Utf8ToText(path.string()) + u"\". " +
                     ErrnoText(errno));
  }
  return Value(ok);
}

}  // namespace bv::library
