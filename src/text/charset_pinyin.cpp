/*
 * Builds an upper-case spelling key for text. The text is first encoded to GBK. Each one-byte
 * character then adds itself if it is a letter or digit, and each two-byte code adds one of: a
 * pinyin syllable from a table, a number for a numbered symbol, a Latin form for a Greek letter,
 * or the ASCII of a full-width character. The output is capped at 255 units.
 */
#include "text/charset_pinyin.h"

#include <string>

#include "text/charset_gbk.h"

namespace bv {

namespace {

#include "text/pinyin_table.inc"

constexpr size_t kMaxLength = 255;

// Greek letters of GBK row 0xA6, in alphabet order.
constexpr const char* kGreek[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                    "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendUpper(UString& out, std::string_view ascii) {
  for (char c : ascii)
    out.push_back(static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c));
}

// Row 0xA2 holds numbered symbols (1. to 20., (1) to (20), circled and bracketed numbers, Roman
// numerals); each gives its number.
void AppendNumberedSymbol(UString& out, unsigned char trail) {
  struct Run {
    unsigned char first, last;
  };
  static constexpr Run kRuns[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8},
                                  {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
  for (const Run& run : kRuns)
    if (trail >= run.first && trail <= run.last)
      AppendUpper(out, std::to_string(trail - run.first + 1));
}

// Upper-case Greek letters fill trails 0xA1-0xB8 and lower-case ones fill 0xC1-0xD8; both are
// spelled from the same 24 names.
void AppendGreek(UString& out, unsigned char trail) {
  if (trail >= 0xA1 && trail <= 0xB8)
    AppendUpper(out, kGreek[trail - 0xA1]);
  else if (trail >= 0xC1 && trail <= 0xD8)
    AppendUpper(out, kGreek[trail - 0xC1]);
}

void AppendSyllable(UString& out, unsigned char lead, unsigned char trail) {
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return;
  // 191 is the number of trails, 0x40-0xFE, per lead. An index of 0, or one out of range, adds no
  // syllable.
  const int n = kPinyinIndex[(lead - 0x81) * 191 + (trail - 0x40)];
  if (n > 0 && n <= kPinyinSyllableCount) AppendUpper(out, kPinyinSyllables[n - 1]);
}

}  // namespace

UString GetPy(UStringView source, int /*iMode*/) {
  const std::string bytes = gbk::Encode(source, false);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  UString out;
  for (size_t i = 0; i < n && out.size() < kMaxLength;) {
    const unsigned char lead = b[i];
    const unsigned char trail = i + 1 < n ? b[i + 1] : 0;
    // A single byte, or a lead byte at the end whose trail is read as 0, adds to the key only if
    // it is an ASCII letter or digit.
    if (lead < 0x81 || trail < 0x40) {
      if (IsAsciiAlnum(lead))
        AppendUpper(out, std::string_view(reinterpret_cast<const char*>(&lead), 1));
      ++i;
      continue;
    }
    if (lead == 0xA2) {
      AppendNumberedSymbol(out, trail);
    } else if (lead == 0xA3) {
      // Row 0xA3 holds full-width ASCII at trail 0x80 plus the character. For example, trail 0xC1
      // gives 0x41, "A".
      const unsigned char ascii = trail - 0x80;
      if (trail >= 0x80 && IsAsciiAlnum(ascii)) out.push_back(ascii);
    } else if (lead == 0xA6) {
      AppendGreek(out, trail);
    } else {
      AppendSyllable(out, lead, trail);
    }
    i += 2;
  }
  // A single syllable can pass the limit the loop checks, so the result is cut back to 255.
  if (out.size() > kMaxLength) out.resize(kMaxLength);
  return out;
}

}  // namespace bv
