#include "text/html_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "base/ascii_text.h"
#include "text/pattern.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv {
namespace {

UString ReadFixture(const char* name) {
  std::ifstream in(std::string(BV_TEST_DATA_DIR) + "/html/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return Utf8ToText(bytes.str());
}

TEST(Html2Txt, EntitiesTagsAndLineBreaks) {
  struct Case {
    const char16_t* html;
    int freespace;
    const char16_t* text;
  } cases[] = {
      // Entities are decoded before tags go, so a decoded tag is removed too.
      {u"a &lt;b&gt; c", 0, u"a  c"},
      // Without tag brackets: entities only, untrimmed.
      {u"5 &gt; 3", 0, u"5 > 3"},
      {u" x ", 0, u" x "},
      {u"a&amp;amp;b", 0, u"a;b"},
      {u"&reg; &times; &hellip;", 0, u"\u00ae \u00d7 \u2026"},
      {u"<p>A</p><p>B</p>", 0, u"A\r\nB"},
      {u"&#20320;&#22909;", 0, u"\u4f60\u597d"},
      {u"&#65abc", 0, u"Abc"},
      {u"<b>x</b><script>var a='<p>';</script><STYLE>p{}</STYLE>y", 0, u"xy"},
      {u"a<br>b<br/>c<hr class=\"x\">d", 0, u"a\r\nb\r\nc\r\nd"},
      {u"<!--[if IE]><p>old</p><![endif]--><!-- note -->t<!DOCTYPE html>", 0, u"t"},
      // Unknown tags keep their opening tag; closing tags always go.
      {u"<nav id=\"n\">menu</nav>", 0, u"<nav id=\"n\">menu"},
      {u"<a title='x>y' href=\"u\">link</a>", 0, u"link"},
      {u"<p>\u3000\u3000one</p><p> </p><p>\u3000two </p>", 0, u"\u3000\u3000one\r\n \r\n\u3000two"},
      {u"<p>\u3000\u3000one</p><p> </p><p>\u3000two </p>", 1, u"\u3000\u3000one\r\n\u3000two"},
      {u"<p>\u3000\u3000one</p><p> </p><p>\u3000two </p>", 2, u"one\r\ntwo"},
      {u"tab\there<br>\r\nnext", 0, u"tab here\r\nnext"},
      {u"%u4F60<b>x</b>", 0, u"\u4f60x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(html2txt(c.html, c.freespace), c.text)
        << TextToUtf8(c.html) << " freespace=" << c.freespace;
}

TEST(DecodeCharRefs, DigitsAndHexadecimal) {
  EXPECT_EQ(DecodeCharRefs(u"no refs"), u"no refs");
  EXPECT_EQ(DecodeCharRefs(u"&#x41;"), u"&#41;");  // hexadecimal loses its x
  EXPECT_EQ(DecodeCharRefs(u"&#65"), u"A");        // digits at the very end
  EXPECT_EQ(DecodeCharRefs(u"&#65601;"), u"A");    // modulo 65536
  EXPECT_EQ(DecodeCharRefs(u"&#12345678;x"), UString(1, char16_t(1234567 % 65536)) + u";x");
  EXPECT_EQ(DecodeCharRefs(u"a&#"), u"a&#");
}

TEST(AnalyzeTitle, TitleAndHeadings) {
  EXPECT_EQ(analyzetitle(u"<html><title>Book-Site</title></html>"), u"<title>Book");
  EXPECT_EQ(analyzetitle(u"<html><body>no title</body></html>"), u"");
  // The heading that repeats the title's words wins over the site name.
  UString page =
      u"<title>Chapter 12 Storm_Site</title><h1>Chapter 12 Storm</h1>"
      u"<h2>Site news</h2><p>Chapter 12 Storm begins</p>";
  EXPECT_EQ(analyzetitle(page), u"<h1>Chapter 12 Storm</h1>");
  EXPECT_EQ(html2txt(analyzetitle(ReadFixture("chapter_gbk_site.html"))),
            u"\u7b2c\u5341\u4e8c\u7ae0 \u98ce\u8d77");
}

// analyzetitle step by step as it reads: each heading found by removing those before it from
// the page, every word of the list recounted for every candidate. Slow; the reference for the
// quick one on pages with many distinct headings.
UString AnalyzeTitleStepByStep(UStringView html) {
  struct Candidate {
    UString html;
    long long score = 0;
  };
  std::vector<Candidate> candidates;
  UString result = match(html, u"<title>(*)</title>", u"||", u"[*]", u"(*)", true);
  if (!result.empty()) {
    size_t cut = result.find(u'-');
    if (cut == UString::npos) cut = result.find(u'_');
    if (cut != UString::npos) result.resize(cut);
    candidates.push_back({result});
  }
  for (const char16_t* pattern : {u"<h1[*]>(*)</h1>", u"<h2[*]>(*)</h2>"}) {
    UString working(html);
    for (UString span; !(span = match(working, pattern, u"||", u"[*]", u"(*)", true)).empty();) {
      auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
        return AsciiLower(c.html) == AsciiLower(span);
      });
      if (same != candidates.end()) {
        same->score += 20;
      } else {
        candidates.push_back({span});
      }
      working = ReplaceAllText(working, span, u"");
    }
  }
  std::vector<UString> words;
  long long highest = 0;
  for (Candidate& c : candidates) {
    if (TrimText(c.html).empty()) continue;
    const UString plain = html2txt(c.html);
    int weight = PosText(u"title", c.html) > 0 ? 6 : PosText(u"<h1", c.html) > 0 ? 12 : 5;
    if (Pos(u"\u7f51", c.html) > 0) weight -= 3;
    if (Pos(u"\u9605\u8bfb", c.html) > 0 || Pos(u"\u5c0f\u8bf4", c.html) > 0) weight -= 2;
    if (Pos(plain, html) > 0) c.score += weight;
    for (const UString& piece : split(StringReplaceAll(plain, u"|", u"-"), u"-"))
      for (const UString& a : split(piece, u","))
        for (const UString& b : split(a, u"_"))
          for (const UString& d : split(b, u":"))
            for (const UString& e : split(d, u"\uff1a"))
              for (const UString& word : split(e, u" "))
                if (!word.empty()) words.push_back(word);
    const long long per = std::lrint(weight / 2.0);
    for (const UString& word : words) {
      if (TrimText(word).empty()) continue;
      for (int at = PosText(word, html, 1); at > 0;
           at = PosText(word, html, at + static_cast<int>(word.size())))
        c.score += per;
    }
    highest = std::max(highest, c.score);
  }
  for (auto it = candidates.rbegin(); highest > 0 && it != candidates.rend(); ++it)
    if (it->score == highest) return it->html;
  return result;
}

TEST(AnalyzeTitle, ManyDistinctHeadingsGiveWhatTheStepsGive) {
  const char16_t* names[] = {u"Storm",   u"\u98ce\u8d77", u"Site news", u"\u5c0f\u8bf4\u7f51",
                             u"Chapter", u"Read-more",    u"a|b",       u"\u9605\u8bfb:x"};
  for (int shape = 0; shape < 4; ++shape) {
    UString page = u"<html><head><title>Storm " + AsciiToText(std::to_string(shape)) +
                   u" Chapter_Site</title></head><body>";
    for (int i = 0; i < 40; ++i) {
      const UString n = AsciiToText(std::to_string(i % (10 + shape * 7)));
      const char16_t* name = names[(i * (shape + 3)) % std::size(names)];
      if (i % 5 == shape % 5) {
        page += u"<H1 class=\"t\">" + UString(name) + u" " + n + u"</H1>";
      } else {
        page += u"<h2>" + UString(name) + u" " + n + u"</h2><p>Storm " + n + u" text</p>";
      }
      if (i % 9 == 0) page += u"<h2>" + UString(name) + u" " + n + u"</h2>";  // a repeat
    }
    EXPECT_EQ(analyzetitle(page), AnalyzeTitleStepByStep(page)) << shape;
  }
  // Small pages, where the weights and the repeats decide rather than the word counts.
  const char16_t* headings[] = {u"<h1>Storm</h1>",          u"<H1>storm</H1>",
                                u"<h2>Storm Rising</h2>",   u"<h2 class=\"x\">Site: news</h2>",
                                u"<h2>\u5c0f\u8bf4 x</h2>", u"<h1>title page</h1>",
                                u"<h2>Rain</h2>",           u"<h1>\u7f51 Rain</h1>"};
  const char16_t* titles[] = {u"", u"<title>Storm-Site</title>", u"<title>Rain_x</title>",
                              u"<title>Other</title>"};
  std::mt19937 random(3);
  for (int round = 0; round < 400; ++round) {
    UString page = UString(titles[random() % std::size(titles)]) + u"<body>";
    for (int n = static_cast<int>(random() % 6); n >= 0; --n) {
      page += headings[random() % std::size(headings)];
      if (random() % 2) page += u"<p>Rain storm news</p>";
    }
    EXPECT_EQ(analyzetitle(page), AnalyzeTitleStepByStep(page)) << TextToUtf8(page);
  }
}

TEST(AnalyzeContent, FindsTheTextBlockAndMarksImages) {
  const UString page = ReadFixture("chapter_gbk_site.html");
  UString text = analyzecontent(page, u"http://www.example.com/book/12/12.html");
  EXPECT_NE(text.find(u"\u5c71\u98ce\u5439\u8fc7"), UString::npos) << TextToUtf8(text);
  EXPECT_NE(text.find(u"\u8fc8\u51fa\u4e86\u7b2c\u4e00\u6b65"), UString::npos);
  EXPECT_NE(text.find(u"[img=/pics/map.jpg]http://www.example.com/pics/map.jpg[/img]"),
            UString::npos)
      << TextToUtf8(text);
  for (const char16_t* absent : {u"\u9996\u9875", u"hidden watermark", u"ICP", u"var ad"})
    EXPECT_EQ(text.find(absent), UString::npos) << TextToUtf8(absent);
  // Without an address the picture stays a tag.
  EXPECT_NE(analyzecontent(page).find(u"<img"), UString::npos);
}

TEST(AnalyzeContent, NothingSelectedGivesEmpty) {
  // Every line is link-dense and short: no ratio below 50, no long non-ASCII line.
  UString page = u"<body>";
  for (int i = 0; i < 20; ++i)
    page += u"<div><a href=\"x\">a</a><a href=\"y\">b</a></div>";
  EXPECT_EQ(analyzecontent(page), u"");
  EXPECT_EQ(analyzecontent(u""), u"");
}

TEST(AnalyzeContent, NeverSelectsCopyrightOrIcpLines) {
  UString longText;
  for (int i = 0; i < 120; ++i)
    longText += u"\u5b57";
  UString page = u"<body><div>" + longText + u"</div><div>" + longText + u" \u4eacICP\u5907123 " +
                 longText + longText + u"</div></body>";
  UString text = analyzecontent(page);
  EXPECT_NE(text.find(longText), UString::npos);
  EXPECT_EQ(text.find(u"ICP"), UString::npos);
}

// Entity-escaped JSON in an attribute makes a tag long and quote-heavy; neither it nor the
// tags around it may stay in the text.
TEST(HtmlText, LargeTagsAreRemovedLikeSmallOnes) {
  for (int quotes : {200, 800, 20000}) {
    UString json;
    for (int i = 0; i < quotes / 4; ++i)
      json += u"&quot;k" + AsciiToText(std::to_string(i)) + u"&quot;:&quot;v&quot;,";
    const UString page = u"<p>one</p><span data-state=\"{" + json + u"}\"><b>two</b></span>" +
                         u"<a href=\"u\">three</a><img src=\"i.png\">";
    EXPECT_EQ(html2txt(page), u"onetwothree") << quotes;
  }
}

TEST(HtmlText, MalformedAndHugeInputStaysLinear) {
  // Unclosed constructs, quotes that never close, binary bytes: no crash, result returned.
  UString junk = u"<p class='x <b \"><script>never closed <!-- <?xml <a href='";
  for (char16_t c = 1; c < 600; ++c)
    junk.push_back(c);
  EXPECT_NO_THROW(html2txt(junk, 2));
  EXPECT_NO_THROW(analyzecontent(junk, u"http://a/"));
  EXPECT_NO_THROW(analyzetitle(junk));
}

// A large page where every comment, heading and unknown closing tag is different: each step that
// removes or collects them must stay linear (measured in bench_html; a quadratic step would run
// for many minutes here).
TEST(HtmlText, LargePagesWithManyDistinctMatches) {
  const UString paragraph = u"\u5c71\u98ce\u5439\u8fc7\u6751\u53e3\u7684\u8001\u6811";
  UString big = u"<html><head><title>Storm Chapter_Site</title></head><body>";
  size_t blocks = 0;
  UString lastHeading;
  while (big.size() < 2'000'000) {
    const UString n = AsciiToText(std::to_string(blocks++));
    lastHeading = u"<h2 class=\"s\">Part " + n + u" of Storm</h2>";
    big += u"<!-- ad " + n + u" -->" + lastHeading + u"<div class=\"p\"><p>" + paragraph + n +
           paragraph + u"</p></div><span" + n + u">x</span" + n + u">\n";
  }
  big += u"<p title='unterminated";
  const UString last = AsciiToText(std::to_string(blocks - 1));

  const UString text = html2txt(big);
  EXPECT_EQ(text.find(u"<!--"), UString::npos);
  EXPECT_EQ(text.find(u"</span"), UString::npos);
  EXPECT_NE(text.find(u"Part " + last + u" of Storm"), UString::npos);

  const UString content = analyzecontent(big);
  EXPECT_EQ(content.find(u"ad 1"), UString::npos);
  EXPECT_NE(content.find(paragraph + last + paragraph), UString::npos);

  // Every heading is a candidate, and the words of all of them count for the last.
  EXPECT_EQ(analyzetitle(big.substr(0, 500'000)).find(u"<h2 class=\"s\">Part "), 0u);
  EXPECT_EQ(analyzetitle(big), lastHeading);
}

}  // namespace
}  // namespace bv
