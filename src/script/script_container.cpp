#include "script/script_container.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "text/base64.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/gzip.h"
#include "text/md5.h"
#include "text/url_common.h"

namespace bv {

namespace {

constexpr size_t kTagLength = 13;
constexpr size_t kKeyLength = 32;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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
  UString text = IsValidUtf8(bytes) ? Utf8ToText(bytes) : AnsiToText(bytes);
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return TrimText(text);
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

UString ReadScriptFile(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  UString text;
  if (HasGzipHeader(bytes)) {
    std::string content;
    if (Gunzip(bytes, content) != GunzipStatus::kOk) return PlainScriptText(bytes);
    text = Utf8ToText(content);
  } else {
    return PlainScriptText(bytes);
  }
  const UStringView tag = UStringView(text).substr(0, kTagLength);
  if (text.size() < kTagLength + kKeyLength) return text;
  const UStringView key = UStringView(text).substr(kTagLength, kKeyLength);
  const std::string payload = TextToAnsi(UStringView(text).substr(kTagLength + kKeyLength));
  if (tag == u"DOSCRIPTER1.0" || tag == u"DOSCRIPTER2.0") return Unscramble(payload, key);
  if (tag == u"DOSCRIPTER3.0") {
    const std::string zipped = base64decode(TextToAnsi(Unscramble(payload, key)));
    std::string plain;
    if (Gunzip(zipped, plain) != GunzipStatus::kOk) return UString();  // fails to compile
    return AnsiToText(plain);
  }
  return text;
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
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << gzencode(TextToUtf8(content));  // a write error is ignored, as a missing file would be
}

void CompileDir(const std::filesystem::path& dir, const std::filesystem::path& targetDir,
                int version, const ScriptCompiler& compiler) {
  namespace fs = std::filesystem;
  const fs::path source = fs::absolute(dir).lexically_normal();
  const fs::path target = fs::absolute(targetDir).lexically_normal();
  if (source == target)
    throw std::runtime_error("complie dir cant same source dir" + target.string() + "/");
  fs::create_directories(target);
  std::vector<fs::path> subdirectories;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.is_directory()) {
      subdirectories.push_back(entry.path().filename());
    } else if (entry.is_regular_file() && entry.path().extension() == ".dst") {
      CompileFile(entry.path(), target / entry.path().filename(), version, compiler);
    }
  }
  // A target folder inside the source tree is not compiled into itself.
  for (const fs::path& name : subdirectories)
    if (source / name != target) CompileDir(source / name, target / name, version, compiler);
}

}  // namespace bv
