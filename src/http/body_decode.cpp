#include "http/body_decode.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "http/fast_utf8.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/picture_kind.h"
#include "text/text_case.h"

namespace bv {

namespace {

enum class InflateResult { kOk, kDamaged, kTooLarge };

// One inflate stream over zlib; windowBits: 15 + 16 gzip, 15 zlib, -15 raw deflate.
class Inflater {
 public:
  explicit Inflater(int windowBits) : windowBits_(windowBits) {
    ok_ = inflateInit2(&z_, windowBits) == Z_OK;
  }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ok() const { return ok_; }
  // True once the last member is complete; what follows it is ignored.
  bool ended() const { return ended_; }

  void Input(std::string_view in) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
  }

  // Inflates the input into `out` from `used` on, growing `out` up to `cap`. Returns false on
  // damaged data; `full` when the output reached `cap` with input left to inflate.
  bool Run(std::string& out, std::size_t& used, std::size_t cap, bool& full) {
    full = false;
    while (!ended_) {
      if (used == out.size()) {
        if (out.size() >= cap) {
          full = true;
          return true;
        }
        out.resize(std::min(cap, std::max<std::size_t>(out.size() * 2, 64 * 1024)));
      }
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      z_.avail_out = static_cast<uInt>(out.size() - used);
      const int rc = inflate(&z_, Z_NO_FLUSH);
      used = out.size() - z_.avail_out;
      if (rc == Z_STREAM_END) {
        // Another gzip member may follow, as gzip itself allows.
        if (windowBits_ > 15 && z_.avail_in > 2 && z_.next_in[0] == 0x1F && z_.next_in[1] == 0x8B) {
          inflateReset(&z_);
          continue;
        }
        ended_ = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
      if (z_.avail_out == 0) continue;      // needs more room
      if (z_.avail_in == 0) break;          // wants more input
      if (rc == Z_BUF_ERROR) return false;  // no progress possible
    }
    return true;
  }

 private:
  z_stream z_{};
  int windowBits_;
  bool ok_ = false;
  bool ended_ = false;
};

InflateResult Inflate(std::string_view in, int windowBits, std::size_t cap, std::string& out) {
  Inflater inflater(windowBits);
  if (!inflater.ok()) return InflateResult::kDamaged;
  // Inflate straight into the result, growing it as needed.
  out.assign(std::min(cap, std::max<std::size_t>(in.size() * 4, 64 * 1024)), '\0');
  std::size_t used = 0;
  bool full = false;
  inflater.Input(in);
  const bool sound = inflater.Run(out, used, cap, full);
  out.resize(used);
  if (full) return InflateResult::kTooLarge;
  return sound && inflater.ended() ? InflateResult::kOk : InflateResult::kDamaged;  // or cut short
}

bool InflateFile(const std::filesystem::path& inPath, const std::filesystem::path& outPath,
                 int windowBits) {
  std::ifstream in(inPath, std::ios::binary);
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  Inflater inflater(windowBits);
  if (!in || !out || !inflater.ok()) return false;
  constexpr std::size_t kChunk = 256 * 1024;
  std::string input(kChunk, '\0');
  std::string output(kChunk, '\0');
  while (!inflater.ended()) {
    in.read(input.data(), static_cast<std::streamsize>(input.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return false;  // cut short
    inflater.Input(std::string_view(input.data(), got));
    bool full = true;
    while (full) {
      std::size_t used = 0;
      if (!inflater.Run(output, used, kChunk, full)) return false;
      out.write(output.data(), static_cast<std::streamsize>(used));
    }
  }
  out.flush();
  return static_cast<bool>(out);
}

// Big5 bytes that do not decode come back as U+FFFD, which Big5 itself cannot hold.
bool DecodedCleanly(const UString& text) {
  return text.find(u'\uFFFD') == UString::npos;
}

// The start of a page as the charset sniffing reads it (up to "</head>", or its first 500
// characters), as system-code-page text; decoding only that keeps large pages cheap.
UString PageStart(std::string_view bytes) {
  static constexpr std::string_view kHeadEnd = "</head>";
  const auto at = std::search(
      bytes.begin(), bytes.end(), kHeadEnd.begin(), kHeadEnd.end(),
      [](char a, char b) { return AsciiLowerChar(static_cast<unsigned char>(a)) == b; });
  // 4 bytes per character at most, so this holds more than 500 characters.
  const std::size_t n = at == bytes.end() ? std::min<std::size_t>(bytes.size(), 2048)
                                          : static_cast<std::size_t>(at - bytes.begin()) + 7;
  return AnsiToText(bytes.substr(0, n));
}

}  // namespace

BodyInflate DecompressBody(UStringView contentEncoding, std::string& bytes, std::size_t cap,
                           std::string& out) {
  const UString encoding = AsciiLower(contentEncoding);
  InflateResult result;
  if (encoding == u"gzip" || encoding == u"x-gzip") {
    result = Inflate(bytes, 15 + 16, cap, out);
  } else if (encoding == u"deflate") {
    // Servers send both the zlib wrapping the standard names and bare deflate data.
    result = Inflate(bytes, 15, cap, out);
    if (result == InflateResult::kDamaged) result = Inflate(bytes, -15, cap, out);
  } else {
    return BodyInflate::kPlain;
  }
  if (result == InflateResult::kTooLarge) return BodyInflate::kTooLarge;
  if (result == InflateResult::kDamaged) return BodyInflate::kDamaged;
  bytes.swap(out);
  return BodyInflate::kInflated;
}

bool DecompressBodyFile(UStringView contentEncoding, const std::filesystem::path& in,
                        const std::filesystem::path& out) {
  const UString encoding = AsciiLower(contentEncoding);
  if (encoding == u"gzip" || encoding == u"x-gzip") return InflateFile(in, out, 15 + 16);
  if (encoding == u"deflate") return InflateFile(in, out, 15) || InflateFile(in, out, -15);
  return false;
}

UString BodyFormat(std::string_view bytes) {
  if (bytes.size() <= 2) return u"HTML";
  const auto b1 = static_cast<unsigned char>(bytes[0]);
  const auto b2 = static_cast<unsigned char>(bytes[1]);
  std::string_view kind = ImageKind(b1, b2);
  if (kind.empty()) kind = FlashKind(b1, b2);
  return kind.empty() ? UString(u"HTML") : AsciiToText(kind);
}

void DecodeBody(std::string_view bytes, UStringView charSet, UStringView headerCharset,
                UString& text) {
  if (charSet == u"UTF-8") {
    std::string_view plain = bytes;
    if (plain.starts_with("\xEF\xBB\xBF")) plain.remove_prefix(3);
    if (!DecodeUtf8Strict(plain, text)) text.clear();
    return;
  }
  if (charSet == u"BIG5") {
    text = BytesToText(bytes, kCodePageBig5);
    if (!DecodedCleanly(text)) text.clear();
    return;
  }
  const int codePage = SniffEncoding(PageStart(bytes), headerCharset);
  if (codePage == kCodePageUtf8 && !bytes.starts_with("\xFE\xFF") &&
      !bytes.starts_with("\xFF\xFE")) {
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    if (DecodeUtf8Strict(marked ? bytes.substr(3) : bytes, text)) return;
    // Undeclared or mislabelled pages that are not UTF-8 are nearly always in the system code
    // page (GBK on Chinese sites); only a byte-order mark keeps them UTF-8.
    if (!marked) {
      text = AnsiToText(bytes);
      return;
    }
  }
  text = BytesToText(bytes, codePage);
}

UString DecodeBody(std::string_view bytes, UStringView charSet, UStringView headerCharset) {
  UString text;
  DecodeBody(bytes, charSet, headerCharset, text);
  return text;
}

}  // namespace bv
