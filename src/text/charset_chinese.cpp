/*
 * Converts between Chinese scripts. Phrase conversion is tried first; when it yields nothing, a
 * table built once per direction maps each UTF-16 unit to one unit.
 */
#include "text/charset_chinese.h"

#include <array>

#include "text/chinese_phrases.h"

namespace bv {

namespace {

#include "text/variant_table.inc"

using CharMap = std::array<char16_t, 0x10000>;

template <size_t N>
CharMap BuildMap(const char16_t (&pairs)[N][2]) {
  CharMap map;
  // Every unit maps to itself first, so only units named in the pairs change. A later pair for the
  // same unit overrides an earlier one.
  for (size_t c = 0; c < map.size(); ++c)
    map[c] = static_cast<char16_t>(c);
  for (const auto& pair : pairs)
    map[pair[0]] = pair[1];
  return map;
}

UString MapEach(UStringView text, const CharMap& map) {
  UString out(text);
  for (char16_t& c : out)
    c = map[c];
  return out;
}

}  // namespace

UString gb2bigByCharacter(UStringView text) {
  static const CharMap map = BuildMap(kToTraditional);
  return MapEach(text, map);
}

UString big2gbByCharacter(UStringView text) {
  static const CharMap map = BuildMap(kToSimplified);
  return MapEach(text, map);
}

UString gb2big(UStringView text) {
  if (auto phrases = ConvertChinesePhrases(text, ChineseScript::kTraditional)) return *phrases;
  return gb2bigByCharacter(text);
}

UString big2gb(UStringView text) {
  if (auto phrases = ConvertChinesePhrases(text, ChineseScript::kSimplified)) return *phrases;
  return big2gbByCharacter(text);
}

UString full2half(UStringView text) {
  UString out(text);
  for (char16_t& c : out) {
    // The full-width block keeps ASCII order. For example, U+FF21 minus 0xFF01 plus 0x21 gives
    // 0x41, "A".
    if (c >= 0xFF01 && c <= 0xFF5E)
      c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    else if (c == 0x3000)
      c = u' ';
  }
  return out;
}

}  // namespace bv
