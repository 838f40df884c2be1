/*
 * Decodes HTML character references in text to UTF-8 in a single pass. AppendDecodedHtml copies
 * the text between references and hands each '&' to DecodeAt. DecodeAt reads a decimal or hex
 * numeric reference, or a name from a short fixed table, and writes the character through
 * AppendUtf8. Anything it cannot read is left as literal text.
 */
#include "novel/html_entities.h"

#include <utility>

namespace bv {

namespace {

// Encodes by size class. For example, 0xE9 is below 0x800 and gives 0xC0|3 = 0xC3, then 0x80|0x29
// = 0xA9. Zero, surrogates and values past 0x10FFFF are written as 0xFFFD.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The named references pages actually use; the full list has over two thousand.
constexpr std::pair<std::string_view, char32_t> kNamed[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"sbquo", 0x201A},  {"bdquo", 0x201E}, {"laquo", 0xAB},   {"raquo", 0xBB},
    {"middot", 0xB7},  {"bull", 0x2022},   {"times", 0xD7},   {"divide", 0xF7},  {"deg", 0xB0},
    {"euro", 0x20AC},  {"pound", 0xA3},    {"yen", 0xA5},     {"cent", 0xA2},    {"sect", 0xA7},
    {"para", 0xB6},    {"shy", 0xAD},      {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009},
    {"zwnj", 0x200C},  {"zwj", 0x200D},    {"lrm", 0x200E},   {"rlm", 0x200F},   {"acute", 0xB4},
    {"frac12", 0xBD},  {"frac14", 0xBC},   {"frac34", 0xBE},  {"plusmn", 0xB1},  {"eacute", 0xE9},
    {"egrave", 0xE8},  {"aacute", 0xE1},   {"agrave", 0xE0},  {"iacute", 0xED},  {"oacute", 0xF3},
    {"uacute", 0xFA},  {"ntilde", 0xF1},   {"ccedil", 0xE7},  {"auml", 0xE4},    {"ouml", 0xF6},
    {"uuml", 0xFC},    {"Auml", 0xC4},     {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"szlig", 0xDF},
    {"Eacute", 0xC9},  {"ecirc", 0xEA},    {"acirc", 0xE2},   {"ocirc", 0xF4},   {"prime", 0x2032},
    {"Prime", 0x2033}, {"dagger", 0x2020}, {"larr", 0x2190},  {"rarr", 0x2192},  {"uarr", 0x2191},
    {"darr", 0x2193},  {"hearts", 0x2665}, {"iexcl", 0xA1},   {"iquest", 0xBF},  {"ordm", 0xBA},
    {"ordf", 0xAA},    {"sup2", 0xB2},     {"sup3", 0xB3},    {"micro", 0xB5},   {"not", 0xAC},
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decodes the reference at text[at] == '&'; returns the bytes read, 0 when it is none.
size_t DecodeAt(std::string_view text, size_t at, std::string& out) {
  size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const size_t start = i;
    char32_t cp = 0;
    // At most 8 digits are read, so cp never exceeds 99999999 or 0xFFFFFFFF and fits char32_t. Any
    // further digits stay as literal text after the character.
    while (i < text.size() && (hex ? IsHex(text[i]) : IsDigit(text[i])) && i - start < 8) {
      const char c = text[i];
      const unsigned digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      cp = cp * (hex ? 16 : 10) + digit;
      ++i;
    }
    // No digits, as in "&#;" or "&#x", means no reference, and the '&' stays literal.
    if (i == start) return 0;
    // The semicolon is optional and is consumed when present.
    if (i < text.size() && text[i] == ';') ++i;
    AppendUtf8(cp, out);
    return i - at;
  }
  const size_t start = i;
  // The whole run of letters and digits must equal a table name, case-sensitively. So "&AMP;" and
  // "&ampx" stay literal, while both "&amp;" and "&amp" decode.
  while (i < text.size() && IsAlnum(text[i]) && i - start < 10)
    ++i;
  const std::string_view name = text.substr(start, i - start);
  for (const auto& [known, cp] : kNamed) {
    if (name != known) continue;
    if (i < text.size() && text[i] == ';') ++i;
    AppendUtf8(cp, out);
    return i - at;
  }
  return 0;
}

}  // namespace

void AppendDecodedHtml(std::string_view text, std::string& out) {
  size_t copied = 0;
  // Single pass: after a reference the search resumes past it, so decoded output is never decoded
  // again, and "&amp;lt;" becomes "&lt;".
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    out.append(text, copied, at - copied);
    const size_t used = DecodeAt(text, at, out);
    // On failure only the '&' is written, and copying restarts right after it.
    if (used == 0) {
      out += '&';
      copied = at + 1;
    } else {
      copied = at + used;
      at += used - 1;
    }
  }
  out.append(text, copied, std::string_view::npos);
}

}  // namespace bv
