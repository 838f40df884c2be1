#include "http/body_decode.h"

#include <zlib.h>

#include <algorithm>

#include "http/fast_utf8.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/encoders_picture.h"
#include "text/text_case.h"

namespace bv {

namespace {

// windowBits: 15 + 16 gzip, 15 zlib, -15 raw deflate.
bool Inflate(std::string_view in, int windowBits, std::size_t cap, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return false;
  out.clear();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  // Inflate straight into the result, growing it as needed.
  out.resize(std::min(cap, std::max<std::size_t>(in.size() * 4, 64 * 1024)));
  std::size_t used = 0;
  int rc = Z_OK;
  for (;;) {
    if (used == out.size()) {
      if (out.size() >= cap) {
        rc = Z_MEM_ERROR;
        break;
      }
      out.resize(std::min(cap, out.size() * 2));
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    z.avail_out = static_cast<uInt>(out.size() - used);
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = out.size() - used - z.avail_out;
    used += produced;
    if (rc == Z_STREAM_END) {
      // Another gzip member may follow, as gzip itself allows.
      if (windowBits > 15 && z.avail_in > 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B) {
        inflateReset(&z);
        continue;
      }
      break;
    }
    if (rc == Z_BUF_ERROR && z.avail_out == 0) continue;  // needs more room
    if (rc != Z_OK) break;
    if (z.avail_in == 0 && produced == 0) {
      rc = Z_DATA_ERROR;  // truncated
      break;
    }
  }
  out.resize(used);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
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

bool DecompressBody(UStringView contentEncoding, std::string& bytes, std::size_t cap) {
  const UString encoding = AsciiLower(contentEncoding);
  std::string out;
  bool ok = false;
  if (encoding == u"gzip" || encoding == u"x-gzip") {
    ok = Inflate(bytes, 15 + 16, cap, out);
  } else if (encoding == u"deflate") {
    // Servers send both the zlib wrapping the standard names and bare deflate data.
    ok = Inflate(bytes, 15, cap, out) || Inflate(bytes, -15, cap, out);
  }
  if (ok) bytes.swap(out);
  return ok;
}

UString BodyFormat(std::string_view bytes) {
  if (bytes.size() <= 2) return u"HTML";
  const auto b1 = static_cast<unsigned char>(bytes[0]);
  const auto b2 = static_cast<unsigned char>(bytes[1]);
  std::string_view kind = ImageKind(b1, b2);
  if (kind.empty()) kind = FlashKind(b1, b2);
  return kind.empty() ? UString(u"HTML") : AsciiToText(kind);
}

UString DecodeBody(std::string_view bytes, UStringView charSet, UStringView headerCharset) {
  if (charSet == u"UTF-8") {
    std::string_view plain = bytes;
    if (plain.starts_with("\xEF\xBB\xBF")) plain.remove_prefix(3);
    UString text;
    return DecodeUtf8Strict(plain, text) ? text : UString();
  }
  if (charSet == u"BIG5") {
    UString text = BytesToText(bytes, kCodePageBig5);
    return DecodedCleanly(text) ? text : UString();
  }
  const int codePage = SniffEncoding(PageStart(bytes), headerCharset);
  if (codePage == kCodePageUtf8 && !bytes.starts_with("\xFE\xFF") &&
      !bytes.starts_with("\xFF\xFE")) {
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    UString text;
    if (DecodeUtf8Strict(marked ? bytes.substr(3) : bytes, text)) return text;
    // Undeclared or mislabelled pages that are not UTF-8 are nearly always in the system code
    // page (GBK on Chinese sites); only a byte-order mark keeps them UTF-8.
    if (!marked) return AnsiToText(bytes);
  }
  return BytesToText(bytes, codePage);
}

}  // namespace bv
