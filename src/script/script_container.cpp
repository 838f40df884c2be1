#include "script/script_container.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "engine/intermediate_form.h"
#include "engine/script_error.h"
#include "text/base64.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/gzip.h"
#include "text/md5.h"

namespace bv {

namespace {

constexpr size_t kTagLength = 13;
constexpr size_t kKeyLength = 32;

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

UString XorWithKey(UStringView text, UStringView key) {
  UString out(text);
  if (key.empty()) return out;
  for (size_t i = 0; i < out.size(); ++i)
    out[i] ^= key[i % key.size()];
  return out;
}

// The gzip header test of the loader: 1F 8B 08 and flags below 32, within at least 10 bytes.
bool HasGzipHeader(std::string_view bytes) {
  return bytes.size() >= 10 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B && bytes[2] == 0x08 &&
         static_cast<unsigned char>(bytes[3]) < 32;
}

// UTF-8 when the bytes are valid UTF-8, else the system code page; without a byte-order mark
// and the white space around the text.
UString PlainScriptText(std::string_view bytes) {
  return TrimText(BytesToText(bytes, kNoCodePage));
}

// The extension ".dst" in any case: "RULE.DST" is a container as well.
bool IsDstName(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 's' &&
         (ext[3] | 0x20) == 't';
}

std::string Base64OfAnsi(UStringView text) {
  return base64encode(TextToAnsi(text));
}

}  // namespace

std::string Scramble(UStringView text, UStringView key) {
  return base64encode(TextToAnsi(XorWithKey(text, key)));
}

UString Unscramble(std::string_view payload, UStringView key) {
  return XorWithKey(AnsiToText(base64decode(payload)), key);
}

namespace {

bool IsContainerTag(UStringView tag) {
  return tag == u"DOSCRIPTER1.0" || tag == u"DOSCRIPTER2.0" || tag == u"DOSCRIPTER3.0";
}

// The intermediate form of a container's content T (tag, key, payload); "" when it does not
// unscramble to one.
UString Unpack(UStringView text) {
  const UStringView tag = text.substr(0, kTagLength);
  if (text.size() < kTagLength + kKeyLength) return UString();
  const UStringView key = text.substr(kTagLength, kKeyLength);
  const std::string payload = TextToAnsi(text.substr(kTagLength + kKeyLength));
  UString form;
  if (tag == u"DOSCRIPTER3.0") {
    const std::string zipped = base64decode(TextToAnsi(Unscramble(payload, key)));
    std::string plain;
    if (Gunzip(zipped, plain) != GunzipStatus::kOk) return UString();
    form = AnsiToText(plain);
  } else {
    form = Unscramble(payload, key);
  }
  try {
    script::ReadIntermediateForm(form);  // every part of it, not only its first characters
  } catch (const script::ScriptError&) {
    return UString();
  }
  return form;
}

UString Damage(const std::filesystem::path& path, const char16_t* what) {
  return u"Damaged script container \"" + Utf8ToText(path.string()) + u"\": " + what;
}

}  // namespace

UString ReadScriptFile(const std::filesystem::path& path, UString* damage) {
  const std::string bytes = ReadBytes(path);
  if (!HasGzipHeader(bytes)) return PlainScriptText(bytes);
  std::string content;
  if (Gunzip(bytes, content) != GunzipStatus::kOk) {
    if (damage) *damage = Damage(path, u"it does not decompress");
    return UString();
  }
  UString text = Utf8ToText(content);
  if (!IsContainerTag(UStringView(text).substr(0, kTagLength))) return text;  // gzipped text
  UString form = Unpack(text);
  if (form.empty() && damage) {
    *damage = Damage(path, u"it does not unscramble to a compiled script");
  }
  return form;
}

UString BuildContainerText(UStringView intermediate, int version, UStringView timeOfDay) {
  UString key;
  UString payload;
  switch (version) {
    case 1:
      key = md5(intermediate);
      payload = Utf8ToText(Scramble(intermediate, key));
      break;
    case 2:
      key = md5(Utf8ToText(Base64OfAnsi(intermediate)));
      payload = Utf8ToText(Scramble(intermediate, key));
      break;
    case 3: {
      key = md5(Utf8ToText(Base64OfAnsi(timeOfDay)));
      const UString zipped = Utf8ToText(base64encode(gzencode(TextToAnsi(intermediate))));
      payload = Utf8ToText(Scramble(zipped, key));
      break;
    }
    default:
      return UString();
  }
  return u"DOSCRIPTER" + AsciiToText(std::to_string(version)) + u".0" + key + payload;
}

void CompileFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 int version, const ScriptCompiler& compiler) {
  std::error_code ec;
  if (std::filesystem::exists(source, ec) && std::filesystem::exists(target, ec) &&
      std::filesystem::last_write_time(target, ec) >= std::filesystem::last_write_time(source, ec))
    return;
  const UString text = AnsiToText(TextToAnsi(PlainScriptText(ReadBytes(source))));
  const UString intermediate = compiler(source, text);

  // The time of day (with milliseconds) makes every version-3 key different.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(millis));

  const UString content = BuildContainerText(intermediate, version, AsciiToText(clock));
  if (content.empty()) return;
  // A write error is ignored, as a missing file would be; the target stays as it was.
  ReplaceFile(target, gzencode(TextToUtf8(content)));
}

void CompileDir(const std::filesystem::path& dir, const std::filesystem::path& targetDir,
                int version, const ScriptCompiler& compiler) {
  namespace fs = std::filesystem;
  const fs::path source = fs::absolute(dir).lexically_normal();
  const fs::path target = fs::absolute(targetDir).lexically_normal();
  if (source == target)
    throw std::runtime_error("complie dir cant same source dir" + target.string() + "/");
  std::error_code ec;
  if (!fs::is_directory(source, ec))
    throw std::runtime_error("no source folder to compile: " + source.string());
  fs::create_directories(target, ec);
  if (ec) throw std::runtime_error("cannot create " + target.string() + ": " + ec.message());
  std::vector<fs::path> subdirectories;
  fs::directory_iterator it(source, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code kindError;
    if (entry.is_directory(kindError)) {
      subdirectories.push_back(entry.path().filename());
    } else if (entry.is_regular_file(kindError) && IsDstName(entry.path())) {
      CompileFile(entry.path(), target / entry.path().filename(), version, compiler);
    }
  }
  if (ec) throw std::runtime_error("cannot list " + source.string() + ": " + ec.message());
  // A target folder inside the source tree is not compiled into itself.
  for (const fs::path& name : subdirectories)
    if (source / name != target) CompileDir(source / name, target / name, version, compiler);
}

}  // namespace bv
