#include "text/replace_content.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "text/ascii_search.h"
#include "text/text_case.h"

namespace bv {

namespace {

// Guards of the loop against combinations nobody writes: a target far longer than what it
// replaces, matched over and over.
size_t GrowthLimit(size_t contentSize) {
  return contentSize * 64 + (1u << 20);
}
size_t PassLimit(size_t contentSize) {
  return contentSize * 4 + 16;
}

struct Range {
  size_t start;
  size_t end;
};

// The first of the sorted, disjoint `ranges` that overlaps [start, end), or nullptr.
const Range* Overlapping(const std::vector<Range>& ranges, size_t start, size_t end) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), start,
                             [](size_t at, const Range& r) { return at < r.end; });
  return it != ranges.end() && it->start < end ? &*it : nullptr;
}

bool IsAscii(UStringView text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Characters such as dotless i or long s, which equal an ASCII letter only when case is ignored
// the full way: with them a copy of a match could be found where the pattern itself is not.
bool HasFoldingToAscii(UStringView text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return c >= 0x80 && UpperChar(c) < 0x80; });
}

struct Replaced {
  UString text;
  size_t pass;  // the pass of the loop that replaces this match and its copies
};

}  // namespace

UString ReplaceByPasses(UStringView content, const CutPattern& cut, const MatchTarget& target,
                        const std::function<void(UStringView)>& onDistinct) {
  UString result(content);
  const size_t growthLimit = GrowthLimit(content.size());
  const size_t passLimit = PassLimit(content.size());
  const size_t firstPiece = cut.pieces.front().size();
  std::vector<Range> written;  // text earlier passes wrote, in positions of `result`
  size_t from = 0;
  size_t floor = 0;  // the end of written text the pattern was found to match
  for (size_t pass = 0; pass < passLimit; ++pass) {
    const CutMatch m = MatchCut(result, cut, u"||", from);
    if (!m.found || m.spanEnd == m.spanStart) break;
    if (const Range* own = Overlapping(written, m.spanStart, m.spanEnd)) {
      floor = from = own->end;  // the pattern matches its own output: go on after it
      continue;
    }
    // Each pass replaces the first match and its copies after it (before the match there are
    // none: no first piece starts there).
    const UString whole = result.substr(m.spanStart, m.spanEnd - m.spanStart);
    if (onDistinct) onDistinct(whole);
    const UString replacement = target(m.captures);
    UString next = result.substr(0, m.spanStart);
    std::vector<Range> nextWritten;
    auto range = written.begin();
    for (; range != written.end() && range->end <= m.spanStart; ++range)
      nextWritten.push_back(*range);
    size_t copied = m.spanStart;
    const auto copyUpTo = [&](size_t end) {
      const size_t shift = next.size() - copied;  // may wrap; the sums below are still right
      for (; range != written.end() && range->end <= end; ++range)
        nextWritten.push_back({range->start + shift, range->end + shift});
      next.append(result, copied, end - copied);
    };
    for (int at = PosText(whole, result, static_cast<int>(m.spanStart) + 1); at > 0;) {
      const size_t start = static_cast<size_t>(at) - 1;
      if (Overlapping(written, start, start + whole.size())) {  // output of an earlier pass
        at = PosText(whole, result, at + 1);
        continue;
      }
      copyUpTo(start);
      if (!replacement.empty())
        nextWritten.push_back({next.size(), next.size() + replacement.size()});
      next += replacement;
      copied = start + whole.size();
      at = PosText(whole, result, static_cast<int>(copied) + 1);
    }
    copyUpTo(result.size());
    if (next == result || next.size() > growthLimit) break;
    result = std::move(next);
    written = std::move(nextWritten);
    // A match joined across the replacement starts less than one first piece before it.
    if (firstPiece > 0) from = m.spanStart >= firstPiece ? m.spanStart - firstPiece + 1 : 0;
    from = std::max(from, floor);
  }
  return result;
}

// The loop's passes meet the distinct matches in text order, and each pass leaves the text
// before its match alone. So one left-to-right pass can replace each match as it comes, a copy
// of an earlier match by that match's replacement, provided that nothing the loop would have
// seen differently is in the way. Those cases are all checked, and any of them ends the pass:
// - a first piece that starts in written text or across its edges (the loop would find a match
//   there first, or end on it);
// - once a match has been replaced, a first piece inside a later match (it could start a copy of
//   an earlier match, which the loop would have replaced before meeting this one);
// - pieces outside ASCII, or characters that equal ASCII only under full case folding (copies
//   the loop finds ignoring case must be matches the pattern finds ignoring ASCII case);
// - growth past the loop's guard.
std::optional<UString> ReplaceInOnePass(UStringView content, const CutPattern& cut,
                                        const MatchTarget& target,
                                        const std::function<void(UStringView)>& onDistinct) {
  const UString& first = cut.pieces.front();
  if (first.empty()) return std::nullopt;
  for (const UString& piece : cut.pieces)
    if (!IsAscii(piece)) return std::nullopt;
  if (HasFoldingToAscii(content)) return std::nullopt;

  const size_t lead = first.size() - 1;  // how far a first piece can reach back over an edge
  UString out;
  out.reserve(content.size());
  std::unordered_map<UString, Replaced> replaced;  // by the match upper-cased
  std::vector<long long> growthOfPass;
  size_t unchecked = 0;  // a first piece may start in out[unchecked, ...) unverified

  // The first piece starting in out[unchecked, out.size()), given the text that follows.
  const auto firstPieceInUnchecked = [&](UStringView following) {
    // One wholly inside out comes before any across its end; only the end is copied, as the
    // unchecked part may be most of a long page.
    const size_t inside = FindAsciiCaseless(out, first, unchecked);
    if (inside != UStringView::npos) return inside;
    const size_t tail = std::max(unchecked, out.size() >= lead ? out.size() - lead : 0);
    UString window = out.substr(tail);
    const size_t limit = window.size();
    window.append(following.substr(0, lead));
    const size_t at = FindAsciiCaseless(window, first, 0);
    return at < limit ? tail + at : UStringView::npos;
  };

  size_t p = 0;
  for (;;) {
    const size_t r = FindAsciiCaseless(content, first, p);
    if (r == UStringView::npos) {
      out.append(content.substr(p));
      // The loop's last look: a match across the edges of written text would go on.
      const size_t at = firstPieceInUnchecked({});
      if (at != UStringView::npos && MatchCut(out, cut, u"||", at).found) return std::nullopt;
      break;
    }
    out.append(content.substr(p, r - p));
    const CutMatch m = MatchCut(content, cut, u"||", r);
    if (!m.found) {
      // The loop ends on this failing match unless a first piece starts before it.
      if (firstPieceInUnchecked(content.substr(r)) != UStringView::npos) return std::nullopt;
      out.append(content.substr(r));
      break;
    }
    // A first piece inside the match could start a copy of an earlier match, which the loop
    // would have replaced before meeting this one (perhaps joined across written text).
    if (!replaced.empty() && FindAsciiCaseless(content, first, r + 1) < m.spanEnd)
      return std::nullopt;
    const UStringView span = content.substr(m.spanStart, m.spanEnd - m.spanStart);
    UString key = UpperText(span);
    auto found = replaced.find(key);
    if (found == replaced.end()) {
      // A distinct match: the loop's next pass, unless a first piece starts before it.
      if (firstPieceInUnchecked(span) != UStringView::npos) return std::nullopt;
      if (onDistinct) onDistinct(span);
      UString replacement = target(m.captures);
      if (HasFoldingToAscii(replacement)) return std::nullopt;
      unchecked = out.size() >= lead ? out.size() - lead : 0;
      growthOfPass.push_back(0);
      found =
          replaced
              .emplace(std::move(key), Replaced{std::move(replacement), growthOfPass.size() - 1})
              .first;
    }
    growthOfPass[found->second.pass] +=
        static_cast<long long>(found->second.text.size()) - static_cast<long long>(span.size());
    out.append(found->second.text);
    p = m.spanEnd;
  }

  // The loop stops at the first pass that makes the text longer than its guard.
  long long size = static_cast<long long>(content.size());
  for (long long growth : growthOfPass) {
    size += growth;
    if (size > static_cast<long long>(GrowthLimit(content.size()))) return std::nullopt;
  }
  return out;
}

UString ReplaceContentByPasses(UStringView content, UStringView pattern, UStringView target) {
  if (Pos(u"[*]", pattern) == 0 && Pos(u"(*)", pattern) == 0)
    return ReplaceAllText(content, pattern, target);
  const bool usesCaptures = Pos(u"$1", target) != 0;
  return ReplaceByPasses(
      content, CutMatchPattern(pattern, u"[*]", u"(*)"), [&](const UString& captures) {
        return usesCaptures ? ReplaceAllText(target, u"$1", captures) : UString(target);
      });
}

UString replacecontent(UStringView content, UStringView pattern, UStringView target) {
  if (Pos(u"[*]", pattern) == 0 && Pos(u"(*)", pattern) == 0)
    return ReplaceAllText(content, pattern, target);
  const CutPattern cut = CutMatchPattern(pattern, u"[*]", u"(*)");
  const bool usesCaptures = Pos(u"$1", target) != 0;
  const MatchTarget replacement = [&](const UString& captures) {
    return usesCaptures ? ReplaceAllText(target, u"$1", captures) : UString(target);
  };
  if (std::optional<UString> once = ReplaceInOnePass(content, cut, replacement)) return *once;
  return ReplaceByPasses(content, cut, replacement);
}

}  // namespace bv
