#include <cmath>
#include <vector>

#include "text/html_text.h"
#include "text/pattern.h"
#include "text/text_case.h"
#include "text/url_common.h"

namespace bv {

namespace {

struct Candidate {
  UString html;
  int score = 0;
};

// Adds every heading element of one level as a candidate; a repeated one scores 20 instead.
void CollectHeadings(UStringView html, UStringView pattern, std::vector<Candidate>& candidates) {
  UString working(html);
  for (;;) {
    UString span = match(working, pattern, u"||", u"[*]", u"(*)", true);
    if (span.empty()) break;
    bool known = false;
    for (Candidate& c : candidates) {
      if (c.html.size() == span.size() && AsciiLower(c.html) == AsciiLower(span)) {
        c.score += 20;
        known = true;
        break;
      }
    }
    if (!known) candidates.push_back({span, 0});
    working = ReplaceAllText(working, span, u"");
  }
}

// Occurrences ignoring case, each search continuing after the previous occurrence.
int CountOccurrences(UStringView word, UStringView html) {
  int count = 0;
  for (int at = PosText(word, html, 1); at > 0;
       at = PosText(word, html, at + static_cast<int>(word.size())))
    ++count;
  return count;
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

}  // namespace

UString analyzetitle(UStringView html) {
  std::vector<Candidate> candidates;
  UString result = match(html, u"<title>(*)</title>", u"||", u"[*]", u"(*)", true);
  if (!result.empty()) {
    size_t cut = result.find(u'-');
    if (cut == UString::npos) cut = result.find(u'_');
    if (cut != UString::npos) result.resize(cut);
    candidates.push_back({result, 0});
  }
  CollectHeadings(html, u"<h1[*]>(*)</h1>", candidates);
  CollectHeadings(html, u"<h2[*]>(*)</h2>", candidates);

  // One word list for all candidates: words of earlier candidates keep counting for later ones.
  std::vector<UString> words;
  int highest = 0;
  for (Candidate& c : candidates) {
    if (TrimText(c.html).empty()) continue;
    UString plain = html2txt(c.html);
    int weight = PosText(u"title", c.html) > 0 ? 6 : PosText(u"<h1", c.html) > 0 ? 12 : 5;
    if (Pos(u"\u7f51", c.html) > 0) weight -= 3;  // 网
    if (Pos(u"\u9605\u8bfb", c.html) > 0 || Pos(u"\u5c0f\u8bf4", c.html) > 0)
      weight -= 2;  // 阅读, 小说
    if (Pos(plain, html) > 0) c.score += weight;
    AppendWords(plain, words);
    const int perOccurrence = static_cast<int>(std::lrint(weight / 2.0));  // halves to even
    for (const UString& word : words)
      if (!TrimText(word).empty()) c.score += perOccurrence * CountOccurrences(word, html);
    if (c.score > highest) highest = c.score;
  }
  if (highest > 0) {
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
      if (it->score == highest) return it->html;
  }
  return result;
}

}  // namespace bv
