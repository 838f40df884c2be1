// analyzecontent: the main text of a page found without parsing it. Sites lay out chapter pages
// every way there is and often with broken markup, so no element or class can be trusted;
// what holds everywhere is that the story is long runs of text with little markup, and menus,
// link lists and footers are the reverse. So the page is flattened to one line per block
// element and each line is scored by tags per text. The threshold comes from the page itself
// (its heaviest line that is mostly text), since some sites wrap every paragraph in markup and
// others none. Chinese text carries many characters per tag, so a line with enough of them
// counts even above the threshold; the three passes lower that bar only until something is
// found. Far from the text and heavy with tags means the footer has begun: the scan stops.
// Copyright lines look like text and are left out by name; pictures and short gaps next to
// chosen lines are kept so chapters with illustrations and split paragraphs come out whole.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ascii_text.h"
#include "text/html_text.h"
#include "text/regex_ops.h"
#include "text/replace_content.h"
#include "text/split.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

// Attribute runs are possessive for the reason given in html2txt.
constexpr char16_t kElementsWithContent[] =
    u"<(head|script|iframe|frame|noscript|noframes|option|style|textarea)[^>]*?>[\\s\\S]*?<\\/"
    u"\\1>";
constexpr char16_t kBreakAfterClosing[] =
    u"<\\/(li|div|table|td|p|h\\d+|hr|center)(?:\"|'[^\"]*\"|'[^']*'|[^>'\"]*+)+>\\s*?";
constexpr char16_t kBreakBeforeOpening[] =
    u"/<((?:div|table|td|h\\d|hr|center)(?:\"|'[^\"]*\"|'[^']*'|[^>'\"]*+)+)>/is";
constexpr char16_t kBareParagraphs[] = u"\\s*?<(p|br)(?:\"|'[^\"]*\"|'[^']*'|[^>'\"]*+)+>\\s*?";
constexpr char16_t kHiddenElements[] =
    u"<(\\w+)[^>]*?display\\s*?:\\s*?none[^>]*?>([\\s\\S]*?)<\\/\\1>";
constexpr char16_t kClosingBlocks[] = u"<\\/(p|td|div)>[\\r\\n\\s\\t]*?";
constexpr char16_t kImage[] =
    u"<img[\\s\\S]*?\\bsrc\\s*=\\s*(\\\"|\\'|)(?<url>[^(>|\\\"|\\'|\\s)]*)\\1(?:[^>])*>";

constexpr const char16_t* kDroppedClosingTags[] = {
    u"</font>", u"</strong>", u"</u>",    u"</i>",  u"</b>",  u"</city>",
    u"</BIG>",  u"</EM>",     u"</span>", u"</h1>", u"</h2>", u"</h3>",
    u"</h4>",   u"</h5>",     u"</h6>",   u"</p>",  u"</td>", u"</div>"};

struct Line {
  size_t position;  // among all lines
  int weight;       // twice the trimmed text length between tags
  int tags;
  int ratio;  // tags per 1000 weight, 0 without text
  bool selected = false;
};

UString Replace(UStringView s, UStringView expression, UStringView target, TRegExp& reg) {
  try {
    return regreplace(s, expression, target, &reg);
  } catch (const RegexError&) {
    return UString(s);  // limits are stepped over; anything else leaves the text as it was
  }
}

UString Prepare(UStringView content, TRegExp& reg) {
  UString s;
  int body = PosText(u"<body", content);
  if (body == 0) body = PosText(u"</head>", content);
  s = body > 0 ? UString(content.substr(body - 1)) : UString(content);

  s = Replace(s, kElementsWithContent, u"", reg);
  for (const char16_t* p :
       {u"<meta(*)>", u"<link(*)>", u"<!--[if[*]]>(*)<![endif]-->", u"<!--(*)-->"})
    s = replacecontent(s, p, u"");
  s = StringReplaceAll(s, u"\r", u"");
  s = StringReplaceAll(s, u"\n", u"");
  s = Replace(s, u">\\s+<", u"><", reg);
  s = Replace(s, kBreakAfterClosing, u"</\\1>\r\n", reg);
  s = Replace(s, kBreakBeforeOpening, u"\r\n<\\1>", reg);
  s = Replace(s, kBareParagraphs, u"<\\1>", reg);
  s = Replace(s, kHiddenElements, u"\\3", reg);
  s = Replace(s, kClosingBlocks, u"", reg);
  for (const char16_t* tag : kDroppedClosingTags)
    s = ReplaceAllText(s, tag, u"");
  while (s.find(u"\r\n\r\n") != UString::npos)
    s = StringReplaceAll(s, u"\r\n\r\n", u"\r");
  while (s.find(u"\r\r") != UString::npos)
    s = StringReplaceAll(s, u"\r\r", u"\r");
  s = StringReplaceAll(s, u"&nbsp;&nbsp;", u"\u3000");
  return s;
}

int CountAbove7F(UStringView line) {
  int n = 0;
  for (char16_t c : line)
    n += c > 0x7F;
  return n;
}

bool IsExcluded(UStringView line) {
  UString lower = AsciiLower(line);
  return lower.find(u"copyright ") != UString::npos ||
         lower.find(u"all rights reserved") != UString::npos ||
         lower.find(u"icp\u5907") != UString::npos;  // icp备
}

}  // namespace

UString analyzecontent(UStringView content, UStringView absurl, int indexpre) {
  auto reg = CreateReg();
  reg->SetStepOverEngineLimits(true);  // as in html2txt: one bad spot costs only itself
  const TArrStr lines = split(Prepare(content, *reg), u"\r");

  std::vector<Line> kept;
  int totalTags = 0;
  for (size_t position = 0; position < lines.size(); ++position) {
    const UString& line = lines[position];
    if (TrimText(line).empty()) continue;
    TArrStr pieces = split(line, u"/<[^>]*?>/is", reg.get());
    int weight = 0;
    for (const UString& piece : pieces)
      weight += static_cast<int>(TrimText(piece).size());
    weight *= 2;
    if (weight <= 0 && PosText(u"<img", line) == 0) continue;
    const int tags = static_cast<int>(pieces.size()) - 1;
    const int ratio = weight > 0 ? static_cast<int>(std::lrint(tags * 1000.0 / weight)) : 0;
    if (weight > 0) totalTags += tags;
    kept.push_back({position, weight, tags, ratio});
  }

  int threshold = indexpre;
  if (indexpre == -1) {
    const Line* densest = nullptr;
    for (const Line& l : kept)
      if (l.ratio > 0 && l.ratio < 50 && (!densest || l.weight > densest->weight)) densest = &l;
    if (densest && densest->ratio > 0) threshold = densest->ratio;
  }

  const long tagLimit = std::lrint(totalTags / 10.0);
  bool any = false;
  size_t lastSelected = 0;
  for (int limit : {200, 130, 70}) {
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i].ratio == 0) continue;
      const UString& text = lines[kept[i].position];
      if (indexpre == -1 && lastSelected > 0) {
        long brackets = static_cast<long>(std::count(text.begin(), text.end(), u'<'));
        if (static_cast<long>(i - lastSelected + 1) * brackets > tagLimit) break;
      }
      bool qualifies = kept[i].ratio <= threshold || CountAbove7F(text) > limit;
      if (!qualifies || IsExcluded(text)) continue;
      kept[i].selected = true;
      any = true;
      lastSelected = i;
      // Pictures and plain lines just before a selected line belong to it.
      for (size_t back = 1; back <= 2 && back <= i; ++back)
        if (!kept[i - back].selected && kept[i - back].ratio == 0) kept[i - back].selected = true;
    }
    if (any) break;
  }
  if (!any) return UString();

  UString out;
  size_t previous = 0;
  bool appended = false;
  for (const Line& l : kept) {
    if (!l.selected) continue;
    // Short gaps between chosen lines are filled so a paragraph is not torn apart.
    if (appended && previous > 0 && l.position < previous + 4)
      for (size_t p = previous + 1; p < l.position; ++p)
        out += lines[p];
    out += lines[l.position];
    previous = l.position;
    appended = true;
  }

  if (!absurl.empty() && PosText(u"<img", out) > 0) {
    std::vector<std::pair<UString, UString>> images;  // whole tag, address as written
    try {
      reg->SetOptions(kRegCaseless | kRegDotAll);
      reg->SetRegEx(kImage);
      reg->SetSubject(out);
      for (bool ok = reg->FindFirst(); ok; ok = reg->FindNext())
        images.emplace_back(reg->Group(0), reg->SubMatchs(u"url"));
    } catch (const RegexError&) {
    }
    for (const auto& [whole, url] : images)
      out = ReplaceAllText(out, whole, u"[img=" + url + u"]" + abspath(absurl, url) + u"[/img]");
  }
  return out;
}

}  // namespace bv
