/*
 * Converts code page 936 through tables built on first use from iconv's GB18030 converter: toChar
 * maps each lead/trail pair to a character, and toCode maps each character back to its code.
 * Decode and Encode read these tables for one- and two-byte codes. They create an iconv converter
 * only when they meet a four-byte code, and at most once per call.
 */
#include "text/charset_gbk.h"

#include <array>
#include <memory>

#include "text/iconv_handle.h"

namespace bv::gbk {

namespace {

constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFE;
constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;
constexpr char16_t kEuro = 0x20AC;
constexpr char16_t kReplacement = 0xFFFD;

struct Tables {
  // toChar has one slot for each lead 0x81-0xFE and trail 0x40-0xFE; 0 marks a pair with no
  // character.
  std::array<char16_t, (kLeadLast - kLeadFirst + 1) * kTrailCount> toChar{};
  std::array<std::uint16_t, 0x10000> toCode{};

  Tables() {
    Iconv decoder("UTF-16LE", "GB18030");
    for (int lead = kLeadFirst; lead <= kLeadLast; ++lead) {
      for (int trail = kTrailFirst; trail <= kTrailLast; ++trail) {
        const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                       static_cast<unsigned char>(trail)};
        char16_t unit[2];
        // Pairs the converter rejects keep 0, and so do all pairs when the converter failed to
        // open.
        if (!decoder.ok() || decoder.Convert(pair, 2, unit, sizeof unit) != 2) continue;
        toChar[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)] = unit[0];
        // When several pairs decode to one character, the first one found, which is the lowest
        // code, is kept.
        if (toCode[unit[0]] == 0) toCode[unit[0]] = static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
    for (char16_t c = 1; c < 0x80; ++c)
      toCode[c] = c;
    toCode[kEuro] = 0x80;
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

char16_t CharOfPair(unsigned char lead, unsigned char trail) {
  if (lead < kLeadFirst || lead > kLeadLast || trail < kTrailFirst || trail > kTrailLast) return 0;
  return GetTables().toChar[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)];
}

std::uint16_t CodeOfChar(char16_t c) {
  return c == 0 ? 0 : GetTables().toCode[c];
}

UString Decode(std::string_view bytes) {
  const Tables& tables = GetTables();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  // No code yields more UTF-16 units than it has bytes.
  UString out(size, u'\0');
  char16_t* o = out.data();
  std::unique_ptr<Iconv> fourByteDecoder;
  size_t i = 0;
  while (i < size) {
    const unsigned char b = in[i];
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    if (b == 0x80) {
      *o++ = kEuro;
      ++i;
      continue;
    }
    // A byte 0x81-0xFE starts a two-byte code when a trail in 0x40-0xFE follows. It starts a
    // four-byte code when a digit byte 0x30-0x39 follows and three more bytes exist.
    if (b <= kLeadLast && i + 1 < size) {
      const unsigned char t = in[i + 1];
      if (t >= kTrailFirst && t <= kTrailLast) {
        const char16_t c = tables.toChar[(b - kLeadFirst) * kTrailCount + (t - kTrailFirst)];
        if (c != 0) {
          *o++ = c;
          i += 2;
          continue;
        }
      } else if (t >= 0x30 && t <= 0x39 && i + 3 < size) {
        if (!fourByteDecoder) fourByteDecoder = std::make_unique<Iconv>("UTF-16LE", "GB18030");
        char16_t units[2];
        const long n =
            fourByteDecoder->ok() ? fourByteDecoder->Convert(in + i, 4, units, sizeof units) : -1;
        // The byte count is halved into UTF-16 units, at most two, so a four-byte code never
        // writes more units than it has bytes.
        if (n > 0) {
          for (long k = 0; k < n / 2; ++k)
            *o++ = units[k];
          i += 4;
          continue;
        }
      }
    }
    *o++ = kReplacement;
    ++i;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string Encode(UStringView text, bool fourByteCodes) {
  const Tables& tables = GetTables();
  std::string out;
  out.reserve(text.size() * 2);
  std::unique_ptr<Iconv> fourByteEncoder;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // NUL is written directly, because a 0 in toCode means "no code".
    if (c == 0) {
      out.push_back('\0');
      continue;
    }
    const std::uint16_t code = tables.toCode[c];
    if (code != 0) {
      // Codes above 0xFF are two bytes, lead first; ASCII and the euro's 0x80 are one byte.
      if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
      continue;
    }
    size_t units = 1;
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) units = 2;
    // A surrogate pair goes to iconv as one character; a lone surrogate never does, so it becomes
    // "?".
    if (fourByteCodes && (units == 2 || !IsHighSurrogate(c)) && !IsLowSurrogate(c)) {
      if (!fourByteEncoder) fourByteEncoder = std::make_unique<Iconv>("GB18030", "UTF-16LE");
      char bytes[8];
      const long n = fourByteEncoder->ok()
                         ? fourByteEncoder->Convert(text.data() + i, units * 2, bytes, sizeof bytes)
                         : -1;
      if (n > 0) {
        out.append(bytes, static_cast<size_t>(n));
        i += units - 1;
        continue;
      }
    }
    out.push_back('?');
    i += units - 1;
  }
  return out;
}

}  // namespace bv::gbk
