#include "text/html_text.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "text/regexp.h"
#include "text/replace_content.h"
#include "text/text_case.h"
#include "text/url_encoding.h"

namespace bv {

namespace {

struct Entity {
  const char16_t* from;
  const char16_t* to;
};

// Applied in this order. "&amp;" twice on purpose: the second turns what the first produced from
// "&amp;amp;" into ";". "&reg;" gives the registered sign itself.
constexpr Entity kEntities[] = {
    {u"&nbsp;", u" "},        {u"&amp;", u"&"},        {u"&lt;", u"<"},
    {u"&gt;", u">"},          {u"&amp;", u";"},        {u"&quot;", u"\""},
    {u"&acute;", u"'"},       {u"&reg;", u"\u00ae"},   {u"&times;", u"\u00d7"},
    {u"&divide;", u"\u00f7"}, {u"&rdquo;", u"\u201d"}, {u"&ldquo;", u"\u201c"},
    {u"&lsquo;", u"\u2018"},  {u"&rsquo;", u"\u2019"}, {u"&hellip;", u"\u2026"},
    {u"&mdash;", u"\u2014"},
};

constexpr char16_t kBlockElements[] =
    u"<(head|script|iframe|frame|noscript|noframes|option|style)[\\s\\S]*?<\\/\\1>";
constexpr char16_t kLineBreakTags[] =
    u"<(br|hr|li|ol|ul|dl|h\\d|dd|dt|center|form|table|tr|marquee|div|pre|p|blockquote).*?>";
// The attribute part "(?:\"|'[^\"]*\"|'[^']*'|[^>'\"]*)+" with its character run made
// possessive: splitting a run differently never changes what follows it, and without this a tag
// that never closes would make the engine try every split.
constexpr char16_t kKnownTags[] =
    u"<(HTML|TITLE|HEAD|BODY|H\\d+|DIV|BLOCKQUOTE|EM|STRONG|CITE|CODE|SAMP|ABBR|KBD|VAR|DFN|"
    u"ADDRESS|BIG|SMALL|B|I|U|S|SUB|SUP|TT|PRE|CENTER|LINK|FONT|BASEFONT|A|MAP|IMG|AREA|EMBED|P|"
    u"HR|NOBR|WBR|UL|LI|OL|DL|DT|DD|MENU|DIR|BR|FORM|INPUT|SELECT|OPTION|TEXTAREA|TABLE|TR|TD|TH|"
    u"CAPTION|FRAMESET|FRAME|NOFRAMES|ISINDEX|BASE|LINK|META|IFRAME|LABEL)"
    u"(?:\"|'[^\"]*\"|'[^']*'|[^>'\"]*+)+>";

constexpr char16_t kBlankLine[] = u"(\\r\\n)[\\s\u3000]*(\\r\\n)";
constexpr char16_t kLineStartSpace[] = u"(\\r\\n)[\\s\u3000]+";
constexpr char16_t kLineEndSpace[] = u"[\\s\u3000]+(\\r\\n)";
constexpr char16_t kFullWidthEdges[] = u"^\u3000+|\u3000+$";

// The expressions compiled once per thread: analyzetitle converts every heading of a page.
// Caseless and multi-line; a tag the engine gives up on stays in the text, the other tags of
// the page still go.
TRegExp& Compiled(const char16_t* expression) {
  thread_local std::unordered_map<const char16_t*, std::unique_ptr<TRegExp>> compiled;
  std::unique_ptr<TRegExp>& reg = compiled[expression];
  if (!reg) {
    reg = std::make_unique<TRegExp>();
    reg->SetOptions(kRegCaseless | kRegMultiLine);
    reg->SetStepOverEngineLimits(true);
    reg->SetRegEx(expression);
  }
  return *reg;
}

void ReplaceAll(UString& s, const char16_t* expression, UStringView target) {
  TRegExp& reg = Compiled(expression);
  try {
    reg.SetSubject(s);
    if (reg.ReplaceAll(target)) s = reg.Subject();
  } catch (const RegexError&) {
    // Limits are stepped over; nothing else is expected of these fixed expressions, and the
    // text then stays as it was.
  }
  reg.SetSubject(u"");  // no copy of the page stays behind
}

bool Matches(UStringView s, const char16_t* expression) {
  TRegExp& reg = Compiled(expression);
  bool found = false;
  try {
    reg.SetSubject(s);
    found = reg.FindFirst();
  } catch (const RegexError&) {
  }
  reg.SetSubject(u"");
  return found;
}

// Steps shared by both paths: blank-line folding, then the white-space clean-up of `freespace`.
UString FinishText(UString s, int freespace) {
  s = TrimText(s);
  while (s.find(u"\r\n\r\n") != UString::npos)
    s = StringReplaceAll(s, u"\r\n\r\n", u"\r\n");
  if (freespace == 1) {
    // A line holding only white space vanishes together with its break.
    while (Matches(s, kBlankLine))
      ReplaceAll(s, kBlankLine, u"\r\n");
  } else if (freespace >= 2) {
    ReplaceAll(s, kLineStartSpace, u"$1");
    ReplaceAll(s, kLineEndSpace, u"$1");
    // Every full-width space at the start and end of each line, the first line included.
    ReplaceAll(s, kFullWidthEdges, u"");
  }
  return TrimText(s);
}

}  // namespace

UString DecodeCharRefs(UStringView s) {
  if (s.find(u"&#") == UStringView::npos) return UString(s);
  UString out;
  out.reserve(s.size());
  size_t i = 0;
  for (size_t at = s.find(u"&#"); at != UStringView::npos; at = s.find(u"&#", i)) {
    out.append(s.substr(i, at - i));
    const size_t digitsStart = at + 2;
    uint32_t value = 0;
    const size_t digits = ReadDigits(s.substr(digitsStart, 7), value);
    if (digits > 0) {
      out.push_back(static_cast<char16_t>(value % 65536));
      i = digitsStart + digits + 1;  // the ";" (or whatever stands there) goes too
    } else {
      out.append(u"&#");
      i = digitsStart + 1;  // so "&#x41;" loses its "x"
    }
    if (i > s.size()) i = s.size();
  }
  out.append(s.substr(i));
  return out;
}

UString html2txt(UStringView source, int freespace, bool /*useIE*/) {
  if (TrimText(source).empty()) return UString(source);
  UString s(source);
  for (const Entity& e : kEntities)
    if (s.find(e.from) != UString::npos) s = ReplaceAllText(s, e.from, e.to);
  if (PosText(u"\\u", s) > 0 || PosText(u"%u", s) > 0) s = unescape(s);
  if (s.find(u'<') == UString::npos || s.find(u'>') == UString::npos)
    return s.find(u"&#") != UString::npos ? DecodeCharRefs(s) : s;

  s = StringReplaceAll(s, u"\r", u"");
  s = StringReplaceAll(s, u"\n", u"");
  s = StringReplaceAll(s, u"\t", u" ");
  if (PosText(u"<!--[if", s) > 0) s = replacecontent(s, u"<!--[if[*]]>(*)<![endif]-->", u"");
  if (s.find(u"<!--") != UString::npos) s = replacecontent(s, u"<!--(*)-->", u"");
  if (PosText(u"<?xml", s) > 0) s = replacecontent(s, u"<?xml(*)>", u"");
  if (PosText(u"<!DOC", s) > 0) s = replacecontent(s, u"<!doc(*)>", u"");

  ReplaceAll(s, kBlockElements, u"");
  ReplaceAll(s, kLineBreakTags, u"\r\n");
  ReplaceAll(s, kKnownTags, u"");
  if (s.find(u"</") != UString::npos) s = replacecontent(s, u"</(*)>", u"");
  s = DecodeCharRefs(s);
  return FinishText(std::move(s), freespace);
}

}  // namespace bv
