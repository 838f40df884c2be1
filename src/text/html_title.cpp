// analyzetitle: the title element and the h1/h2 headings compete. Each scores by its kind (an
// h1 is the surest, words that name the site, "reading" or "novel" count against it) and by how
// often its words occur in the page, since a book's name is repeated in its chapter links and
// a site's slogan is not. Headings met twice score extra: a title repeated on the page is real.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/ascii_text.h"
#include "text/cut_pattern.h"
#include "text/html_text.h"
#include "text/multi_search.h"
#include "text/pattern.h"
#include "text/replace_content.h"
#include "text/text_case.h"

namespace bv {

namespace {

struct Candidate {
  UString html;
  std::int64_t score = 0;
};

// Every heading element of one level, in the order the removal loop meets them: take the first,
// remove it and its copies, again. One pass where it provably gives the same list.
std::vector<UString> Headings(UStringView html, UStringView pattern) {
  std::vector<UString> spans;
  const CutPattern cut = CutMatchPattern(pattern, u"[*]", u"(*)");
  const auto keep = [&spans](UStringView span) { spans.emplace_back(span); };
  if (ReplaceInOnePass(
          html, cut, [](const UString&) { return UString(); }, keep))
    return spans;
  spans.clear();
  UString working(html);
  for (;;) {
    UString span = match(working, pattern, u"||", u"[*]", u"(*)", true);
    if (span.empty()) break;
    working = ReplaceAllText(working, span, u"");
    spans.push_back(std::move(span));
  }
  return spans;
}

// Adds the headings as candidates; one met again (ignoring ASCII case) scores 20 instead.
void CollectHeadings(UStringView html, UStringView pattern, std::vector<Candidate>& candidates,
                     std::unordered_map<UString, size_t>& firstByText) {
  for (UString& span : Headings(html, pattern)) {
    const auto [known, added] = firstByText.emplace(AsciiLower(span), candidates.size());
    if (!added) {
      candidates[known->second].score += 20;
      continue;
    }
    candidates.push_back({std::move(span), 0});
  }
}

void AppendWords(UStringView plain, std::vector<UString>& words) {
  constexpr UStringView kSeparators = u"-|,_:\uff1a ";
  size_t start = 0;
  for (size_t i = 0; i <= plain.size(); ++i) {
    if (i < plain.size() && kSeparators.find(plain[i]) == UStringView::npos) continue;
    if (i > start) words.emplace_back(plain.substr(start, i - start));
    start = i + 1;
  }
}

struct Scored {
  Candidate* candidate;
  int weight;
  size_t plain;               // needle of its plain text (found case-sensitively)
  std::vector<size_t> words;  // needles of its non-blank words (counted ignoring case)
};

}  // namespace

UString analyzetitle(UStringView html) {
  std::vector<Candidate> candidates;
  std::unordered_map<UString, size_t> firstByText;
  UString result = match(html, u"<title>(*)</title>", u"||", u"[*]", u"(*)", true);
  if (!result.empty()) {
    size_t cut = result.find(u'-');
    if (cut == UString::npos) cut = result.find(u'_');
    if (cut != UString::npos) result.resize(cut);
    candidates.push_back({result, 0});
    firstByText.emplace(AsciiLower(result), 0);
  }
  CollectHeadings(html, u"<h1[*]>(*)</h1>", candidates, firstByText);
  CollectHeadings(html, u"<h2[*]>(*)</h2>", candidates, firstByText);

  // Every plain text and every word is looked up in the page once, all in one pass each.
  MultiSearch plains;  // exact
  MultiSearch words;   // upper-cased, as the search ignoring case compares
  std::vector<Scored> scored;
  for (Candidate& c : candidates) {
    if (TrimText(c.html).empty()) continue;
    const UString plain = html2txt(c.html);
    int weight = PosText(u"title", c.html) > 0 ? 6 : PosText(u"<h1", c.html) > 0 ? 12 : 5;
    if (Pos(u"\u7f51", c.html) > 0) weight -= 3;  // 网
    if (Pos(u"\u9605\u8bfb", c.html) > 0 || Pos(u"\u5c0f\u8bf4", c.html) > 0)
      weight -= 2;  // 阅读, 小说
    Scored s{&c, weight, plains.Add(plain), {}};
    std::vector<UString> own;
    AppendWords(plain, own);
    for (const UString& word : own)
      if (!TrimText(word).empty()) s.words.push_back(words.Add(UpperText(word)));
    scored.push_back(std::move(s));
  }
  std::vector<bool> inPage(plains.Size(), false);
  plains.Scan(html, [&inPage](size_t needle, size_t) { inPage[needle] = true; });
  const std::vector<size_t> counts = words.CountSeparate(UpperText(html));

  // One word list for all candidates, never emptied: the words of earlier candidates keep
  // counting for later ones, so each adds the page's count of all words so far.
  std::int64_t occurrencesSoFar = 0;
  std::int64_t highest = 0;
  for (const Scored& s : scored) {
    Candidate& c = *s.candidate;
    if (inPage[s.plain]) c.score += s.weight;
    for (size_t word : s.words)
      occurrencesSoFar += static_cast<std::int64_t>(counts[word]);
    const int perOccurrence = static_cast<int>(std::lrint(s.weight / 2.0));  // halves to even
    c.score += perOccurrence * occurrencesSoFar;
    if (c.score > highest) highest = c.score;
  }
  if (highest > 0) {
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
      if (it->score == highest) return it->html;
  }
  return result;
}

}  // namespace bv
