/*
 * Case mapping and case-insensitive search for UTF-16 text. Upper-casing reads one 65,536-entry
 * table, built on first use from the C.UTF-8 locale's towupper_l; lower-casing asks towlower_l for
 * each unit. FindText is the case-insensitive scan behind PosText and ReplaceAllText, and it
 * compares units through the upper table, as SameText does.
 */
#include "text/text_case.h"

#include <locale.h>
#include <wctype.h>

#include <array>

namespace bv {

namespace {

// Each entry holds the simple upper case of its unit. Surrogate units, and results outside 16
// bits, map to themselves; without the C.UTF-8 locale only 'a' to 'z' change.
struct UpperTable {
  std::array<char16_t, 65536> map;
  UpperTable() {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    for (size_t c = 0; c < map.size(); ++c) {
      char16_t upper = static_cast<char16_t>(c);
      bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      if (utf8 && !surrogate) {
        wint_t u = towupper_l(static_cast<wint_t>(c), utf8);
        if (u < 0x10000) upper = static_cast<char16_t>(u);
      } else if (c >= 'a' && c <= 'z') {
        upper = static_cast<char16_t>(c - 32);
      }
      map[c] = upper;
    }
    if (utf8) freelocale(utf8);
  }
};

const UpperTable& Table() {
  // A function-local static, so the table is built once, on the first call.
  static const UpperTable table;
  return table;
}

// Identical units match without a lookup; other units match when their upper cases agree.
bool EqualIgnoringCase(const char16_t* a, const char16_t* b, size_t n, const UpperTable& t) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i] && t.map[a[i]] != t.map[b[i]]) return false;
  return true;
}

// 0-based index of the first case-insensitive occurrence at or after `from`, or npos.
size_t FindText(UStringView sub, UStringView text, size_t from) {
  // An empty pattern is found at the start itself: PosText(u"", u"abc", 4) gives 4, while offset 5
  // gives 0.
  if (sub.empty()) return from <= text.size() ? from : UStringView::npos;
  if (text.size() < sub.size()) return UStringView::npos;
  const UpperTable& t = Table();
  const char16_t first = t.map[sub[0]];
  // This is the last start where the pattern still fits; a `from` past it skips the loop and
  // yields npos.
  const size_t last = text.size() - sub.size();
  for (size_t i = from; i <= last; ++i) {
    if (t.map[text[i]] == first &&
        EqualIgnoringCase(text.data() + i + 1, sub.data() + 1, sub.size() - 1, t))
      return i;
  }
  return UStringView::npos;
}

}  // namespace

char16_t UpperChar(char16_t c) {
  return Table().map[c];
}

UString UpperText(UStringView text) {
  const UpperTable& t = Table();
  UString out(text);
  for (char16_t& c : out)
    c = t.map[c];
  return out;
}

char16_t LowerChar(char16_t c) {
  if (c < 0x80) return AsciiLowerChar(c);
  // Created once and kept; without the locale, only ASCII letters are lowered.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8 || (c >= 0xD800 && c <= 0xDFFF)) return c;
  wint_t l = towlower_l(c, utf8);
  return l < 0x10000 ? static_cast<char16_t>(l) : c;
}

UString LowerText(UStringView text) {
  UString out(text);
  for (char16_t& c : out)
    c = LowerChar(c);
  return out;
}

int Pos(UStringView sub, UStringView text) {
  if (sub.empty() || text.empty()) return 0;
  size_t at = text.find(sub);
  return at == UStringView::npos ? 0 : static_cast<int>(at) + 1;
}

int PosText(UStringView sub, UStringView text, int offset) {
  // The 1-based offset becomes a 0-based start: PosText(u"B", u"abc") searches from 0, finds index
  // 1 and returns 2.
  if (text.empty() || offset < 1) return 0;
  size_t at = FindText(sub, text, static_cast<size_t>(offset - 1));
  return at == UStringView::npos ? 0 : static_cast<int>(at) + 1;
}

UString ReplaceAllText(UStringView text, UStringView from, UStringView to) {
  if (from.empty()) return UString(text);
  UString out;
  out.reserve(text.size());
  size_t start = 0;
  for (;;) {
    size_t at = FindText(from, text, start);
    if (at == UStringView::npos) break;
    out.append(text.substr(start, at - start));
    out.append(to);
    // The search goes on after the replaced text, so matches never overlap: replacing "aa" in
    // "aAa" with "x" gives "xa".
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

UString StringReplaceAll(UStringView text, UStringView from, UStringView to) {
  if (from.empty()) return UString(text);
  UString out;
  out.reserve(text.size());
  size_t copied = 0;
  for (size_t at = text.find(from); at != UStringView::npos;
       at = text.find(from, at + from.size())) {
    out.append(text.substr(copied, at - copied));
    out.append(to);
    copied = at + from.size();
  }
  out.append(text.substr(copied));
  return out;
}

// Uses ASCII-only lowering, unlike SameText, which uses the full upper table.
int IndexOfText(UStringView text, const std::vector<UString>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const UString& entry = list[i];
    if (entry.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; same && k < text.size(); ++k)
      same = AsciiLowerChar(entry[k]) == AsciiLowerChar(text[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

bool SameText(UStringView a, UStringView b) {
  return a.size() == b.size() && EqualIgnoringCase(a.data(), b.data(), a.size(), Table());
}

}  // namespace bv
