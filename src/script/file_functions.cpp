/*
 * Gives scripts C-style file access. FOpen wraps an opened ScriptFile in a shared object that the
 * runner tracks, and returns that object's number as the script's handle. Every other handler
 * turns the handle back into the file through FindFile and the HandleTable. When no file is found,
 * the handler returns an empty text, false or 0 instead of raising an error. Reading works byte by
 * byte (fgetc, fgets) or in blocks (fread); fwrite converts text to the system code page first.
 */
#include "script/file_functions.h"

#include <algorithm>
#include <memory>

#include "engine/convert.h"
#include "engine/size_limit.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "script/script_file.h"
#include "text/codepage.h"
#include "text/handle_table.h"
#include "text/url_resolve.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

// A first argument that does not convert to a number yields null instead of a script error. So a
// wrong or stale handle makes each caller fall back to its empty result.
ScriptFile* FindFile(const HostCall& call) {
  int64_t id = 0;
  try {
    id = script::ToInt64(call.Arg(0));
  } catch (...) {
    return nullptr;
  }
  // Handles are positive 32-bit numbers. The 0 that FOpen gives on failure is refused here. A
  // value like 4294967301 (2^32+5) is also refused instead of wrapping to 5 in the cast.
  if (id <= 0 || id > INT32_MAX) return nullptr;
  return HandleTable::Instance().Find<ScriptFile>(static_cast<int32_t>(id));
}

// The path goes through ExpandPath before it is converted to UTF-8. The mode text is passed on to
// ScriptFile::Open unchanged.
Value FOpen(HostCall& call, TDoScript& runner) {
  const UString path = ExpandPath(ArgText(call, 0));
  std::optional<ScriptFile> file =
      ScriptFile::Open(std::filesystem::path(TextToUtf8(path)), TextToUtf8(ArgText(call, 1)));
  // 0 is never accepted by FindFile, so a script that ignores a failed open gets empty results
  // from every later call.
  if (!file) return Value(0);
  return Value(runner.TrackObject(std::make_shared<ScriptFile>(std::move(*file))));
}

Value FClose(HostCall& call, TDoScript& runner) {
  // Only a handle that still resolves is released. ToInt32 is reached only after FindFile has
  // accepted the argument, so the value is in range.
  if (FindFile(call)) runner.ReleaseObject(script::ToInt32(call.Arg(0)));
  return Value();
}

Value FEof(HostCall& call, TDoScript&) {
  ScriptFile* file = FindFile(call);
  if (!file) return Value(false);
  const int64_t position = file->Position();
  // A negative position never counts as the end, even if Size also reports a negative value.
  return Value(position >= 0 && position == file->Size());
}

// One character per byte, its code the byte's value: the bytes as they are.
UString ByteChars(const std::string& bytes) {
  // fgets uses this mapping, so a multi-byte UTF-8 sequence comes back as several characters, one
  // per byte. fread decodes UTF-8 instead.
  UString text;
  text.reserve(bytes.size());
  for (unsigned char b : bytes)
    text += static_cast<char16_t>(b);
  return text;
}

Value FGetC(HostCall& call, TDoScript&) {
  ScriptFile* file = FindFile(call);
  if (!file || !file->CanRead()) return Value(UString());
  const int byte = file->ReadByte();
  // When ReadByte reports no byte (a value below zero), the result is the character U+0000 rather
  // than an empty text. A readable file therefore always gives one character.
  return Value(UString(1, static_cast<char16_t>(byte < 0 ? 0 : byte)));
}

// A line without its end (CR LF, CR or LF); "" at the end of the file.
Value FGetS(HostCall& call, TDoScript& runner) {
  ScriptFile* file = FindFile(call);
  if (!file || !file->CanRead()) return Value(UString());
  const int64_t size = file->Size();
  // Being at or past the end gives "", but so does an empty line in mid-file. Scripts must call
  // feof to tell the two apart.
  if (file->Position() >= size) return Value(UString());
  std::string line;
  for (int byte = file->ReadByte(); byte >= 0; byte = file->ReadByte()) {
    if (byte == '\n') break;
    if (byte == '\r') {
      // A lone CR also ends the line. The next byte is peeked: if it is not LF, the position goes
      // back so that byte starts the next line. "a\rb" reads as "a" then "b"; "a\r\nb" gives the
      // same two lines with no empty line between.
      const int64_t after = file->Position();
      if (file->ReadByte() != '\n') file->Seek(after);
      break;
    }
    line += static_cast<char>(byte);
    // A line longer than any text may be fails here, not after taking the memory.
    if (line.size() > script::MaxValueSize()) script::ThrowTextTooLong();
    // Every 65536 bytes the runner's termination flag is checked, so a stop request can cut a huge
    // line short. The part read so far is returned.
    if ((line.size() & 0xFFFF) == 0 && runner.Terminated()) break;
  }
  return Value(ByteChars(line));
}

Value FWrite(HostCall& call, TDoScript&) {
  ScriptFile* file = FindFile(call);
  if (!file) return Value(0);
  // The result is the count file->Write reports, widened to 64 bits for the script value.
  return Value::FromInt64(static_cast<int64_t>(file->Write(TextToAnsi(ArgText(call, 1)))));
}

Value FRead(HostCall& call, TDoScript&) {
  ScriptFile* file = FindFile(call);
  if (!file || !file->CanRead()) return Value(UString());
  const int64_t remaining = file->Size() - file->Position();
  // The count is clamped to the bytes left. For example, fread(h, 10) with 4 bytes remaining reads
  // 4. A len of zero or below returns "" without reading.
  const int64_t count = std::min<int64_t>(ArgInt64(call, 1), remaining);
  if (count <= 0) return Value(UString());
  // The size check runs before the bytes are read, so an oversized request fails without taking
  // the memory. After UTF-8 decoding the text may have fewer characters than the count.
  script::CheckTextSize(static_cast<size_t>(count));
  return Value(Utf8ToText(file->Read(static_cast<size_t>(count))));
}

Value FSeek(HostCall& call, TDoScript&) {
  ScriptFile* file = FindFile(call);
  // Gives 0 both for an unknown handle and when Seek itself reports failure.
  return Value(file && file->Seek(ArgInt64(call, 1)) ? 1 : 0);
}

// Each row binds a script declaration, with its defaults such as mode 'r+' and len 1024, to its
// handler and help text.
constexpr script::FunctionRow<TDoScript> kRows[] = {
    {u"function  fopen(file:string;mode:string='r+'):integer;", FOpen,
     "Opens a file in a C-style mode (\"r\", \"w\", \"a\", \"r+\", ...) and gives its handle, 0 "
     "when it cannot."},
    {u"procedure fclose(handle:integer);", FClose, "Closes a file handle."},
    {u"function  feof(handle:integer):boolean;", FEof,
     "True when the file's position is at its end."},
    {u"function  fgetc(handle:integer):variant;", FGetC,
     "The next byte of the file as a one-character text."},
    {u"function  fgets(handle:integer):variant;", FGetS,
     "The next line of the file without its line end; empty at the end."},
    {u"function  fwrite(handle:integer;res:string):integer;", FWrite,
     "Writes the text in the system code page at the file's position; the number of bytes "
     "written."},
    {u"function  fread(handle:integer;len:integer=1024):string;", FRead,
     "Up to `len` bytes from the file's position, read as UTF-8."},
    {u"function  fseek(handle:integer;pos:integer):integer;", FSeek,
     "Moves the file's position to a byte offset; 1 when it did, else 0."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoScript>> kFileFunctions = kRows;

void RegisterFileFunctions(TDoScript& runner, script::Interpreter& script) {
  script.AddFunctions(kFileFunctions, runner);
}

}  // namespace bv
