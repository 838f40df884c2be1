/*
 * Base64 in two styles. base64encode and base64decode work on whole strings, in groups of three
 * bytes and four characters. The stream pair carries a bit accumulator across 64 KiB blocks, so
 * input of any size is encoded or decoded in fixed memory. The file helpers open files and pass
 * them on: encoding a file and base64decodefile use the streams, while base64decodeToFile uses the
 * whole-string decoder and WriteWholeFile.
 */
#include "text/base64.h"

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/file_io.h"

namespace bv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// kValues gives "=" this value, which is apart from the 64 alphabet values and from kInvalid.
constexpr unsigned char kPad = 64;
constexpr unsigned char kInvalid = 255;
constexpr size_t kBlockSize = 65536;

// Index of each byte in the alphabet followed by "=", 255 for everything else.
constexpr std::array<unsigned char, 256> MakeValues() {
  std::array<unsigned char, 256> values{};
  for (auto& v : values)
    v = kInvalid;
  for (unsigned char i = 0; i < 64; ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = i;
  values['='] = kPad;
  return values;
}
constexpr std::array<unsigned char, 256> kValues = MakeValues();

}  // namespace

std::string base64encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
    out.push_back(kAlphabet[group >> 18]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(kAlphabet[(group >> 6) & 63]);
    out.push_back(kAlphabet[group & 63]);
  }
  const size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "==", two bytes give three characters and "=". For
  // example, "M" (0x4D) makes the group 0x4D0000, whose 6-bit parts 19 and 16 give "TQ==".
  if (rest > 0) {
    const std::uint32_t group = b[i] << 16 | (rest == 2 ? b[i + 1] << 8 : 0);
    out.push_back(kAlphabet[group >> 18]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string base64decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i + 4 <= text.size(); i += 4) {
    const unsigned char v0 = kValues[static_cast<unsigned char>(text[i])];
    const unsigned char v1 = kValues[static_cast<unsigned char>(text[i + 1])];
    const unsigned char v2 = kValues[static_cast<unsigned char>(text[i + 2])];
    const unsigned char v3 = kValues[static_cast<unsigned char>(text[i + 3])];
    out.push_back(static_cast<char>((v0 << 2) | (v1 >> 4)));
    // A "=" in the third place means the group held one byte, and in the fourth place two bytes;
    // decoding stops there.
    if (v2 == kPad) break;
    out.push_back(static_cast<char>(((v1 << 4) & 0xFF) | ((v2 >> 2) & 0x3F)));
    if (v3 == kPad) break;
    out.push_back(static_cast<char>((v2 << 6) | v3));
  }
  return out;
}

std::int64_t Base64EncodeStream(std::istream& source, std::ostream& target, bool padded) {
  std::vector<char> block(kBlockSize);
  std::string chars;
  std::int64_t written = 0;
  std::uint32_t bits = 0;
  int bitCount = 0;
  while (source) {
    source.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<size_t>(source.gcount());
    if (got == 0) break;
    chars.clear();
    for (size_t i = 0; i < got; ++i) {
      // Only the low bitCount bits are still unread. Older bits shifted out of the top are already
      // written, so overflow of the 32-bit value does no harm.
      bits = (bits << 8) | static_cast<unsigned char>(block[i]);
      bitCount += 8;
      while (bitCount >= 6) {
        bitCount -= 6;
        chars.push_back(kAlphabet[(bits >> bitCount) & 63]);
      }
    }
    target.write(chars.data(), static_cast<std::streamsize>(chars.size()));
    written += static_cast<std::int64_t>(chars.size());
  }
  chars.clear();
  // The 2 or 4 leftover bits move to the top of a last 6-bit character. One input byte leaves 2,
  // which gives a second character; padding then adds "==" because the count, 2, is not a multiple
  // of 4.
  if (bitCount > 0) chars.push_back(kAlphabet[(bits << (6 - bitCount)) & 63]);
  if (padded)
    while ((written + static_cast<std::int64_t>(chars.size())) % 4 != 0)
      chars.push_back('=');
  target.write(chars.data(), static_cast<std::streamsize>(chars.size()));
  written += static_cast<std::int64_t>(chars.size());
  return target ? written : 0;
}

std::int64_t Base64DecodeStream(std::istream& source, std::ostream& target) {
  std::vector<char> block(kBlockSize);
  std::string bytes;
  std::int64_t written = 0;
  std::uint32_t bits = 0;
  int bitCount = 0;
  while (source) {
    source.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<size_t>(source.gcount());
    if (got == 0) break;
    bytes.clear();
    for (size_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (c == '\r' || c == '\n') continue;
      const unsigned char v = kValues[static_cast<unsigned char>(c)];
      // kValues gives 64 for "=" and 255 for any other stray byte, so both stop this block here;
      // the outer loop still reads the next block.
      if (v >= 64) break;  // the rest of this block is not read
      bits = (bits << 6) | v;
      bitCount += 6;
      // Each 6-bit value joins the pool, and a byte is written as soon as 8 bits are ready, so
      // bitCount stays below 8.
      if (bitCount >= 8) {
        bitCount -= 8;
        bytes.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
      }
    }
    target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written += static_cast<std::int64_t>(bytes.size());
  }
  return written;
}

std::string base64encodefile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  Base64EncodeStream(in, out, true);
  return std::move(out).str();
}

std::int64_t base64decodefile(const std::filesystem::path& path, std::string_view text) {
  std::istringstream in{std::string(text)};
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return -1;
    Base64DecodeStream(in, out);
    if (!out.flush()) return -1;
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

bool base64decodeToFile(std::string_view text, const std::filesystem::path& path) {
  return WriteWholeFile(path, base64decode(text));
}

}  // namespace bv
