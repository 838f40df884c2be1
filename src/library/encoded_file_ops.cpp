// Files written from or read into encodings: Base64 and gzip to and from files, file digests
// and picture kinds.
#include <fstream>
#include <sstream>

#include "base/file_io.h"
#include "library/general_handlers.h"
#include "library/script_path.h"
#include "script/call_args.h"
#include "text/base64.h"
#include "text/gzip.h"
#include "text/md5.h"
#include "text/picture_kind.h"

namespace bv::library {

Value Base64DecodeToFile(HostCall& call, Interpreter&) {
  const std::string bytes = base64decode(ArgBytes(call, 0));
  return Value(ReplaceFile(ResolveScriptPath(ArgText(call, 1)), bytes));
}

// When compressing fails the plain UTF-8 bytes are written and the result is false.
Value GzSaveFile(HostCall& call, Interpreter&) {
  const fs::path path = ResolveScriptPath(ArgText(call, 0));
  const std::string plain = TextToUtf8(ArgText(call, 1));
  std::string packed;
  try {
    packed = gzencode(plain);
  } catch (const std::exception&) {
    ReplaceFile(path, plain);
    return Value(false);
  }
  return Value(ReplaceFile(path, packed));
}

Value GzReadFile(HostCall& call, Interpreter&) {
  return Value(gzreadfile(ResolveScriptPath(ArgText(call, 0))));
}

Value GzBase64DecodeToFile(HostCall& call, Interpreter&) {
  const std::string text = ArgBytes(call, 0);
  const fs::path path = ResolveScriptPath(ArgText(call, 1));
  try {
    return Value(ReplaceFile(path, gzbase64decode(text)));
  } catch (const std::exception&) {
    return Value(false);
  }
}

Value Base64EncodeFile(HostCall& call, Interpreter&) {
  std::string encoded = base64encodefile(ResolveScriptPath(ArgText(call, 0)));
  return Value(UString(encoded.begin(), encoded.end()));
}

// The stream decoder (line breaks skipped), into a replaced file; the result is its size.
Value Base64DecodeFile(HostCall& call, Interpreter&) {
  const fs::path path = ResolveScriptPath(ArgText(call, 0));
  std::istringstream source(ArgBytes(call, 1));
  std::ostringstream target;
  Base64DecodeStream(source, target);
  const std::string bytes = target.str();
  if (!ReplaceFile(path, bytes)) return Value(-1);
  return Value::FromInt64(static_cast<int64_t>(bytes.size()));
}

Value Md5File(HostCall& call, Interpreter&) {
  return Value(md5file(ResolveScriptPath(ArgText(call, 0)), ArgInt(call, 1)));
}

Value GetImageType(HostCall& call, Interpreter&) {
  std::ifstream in(ResolveScriptPath(ArgText(call, 0)), std::ios::binary);
  char head[2];
  in.read(head, 2);
  if (!in.is_open() || in.gcount() == 0) return Value(UString());
  if (in.gcount() < 2) script::ThrowError("Stream read error");
  const std::string bytes(head, 2);
  std::string_view kind =
      ImageKind(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
  return Value(UString(kind.begin(), kind.end()));
}

}  // namespace bv::library
