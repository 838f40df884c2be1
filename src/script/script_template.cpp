#include "script/script_template.h"

#include "text/text_case.h"
#include "text/url_common.h"

namespace bv {

namespace {

// The output statement for literal text: quotes doubled, each line break kept as a line break
// of the script (so error lines match the template) and as a character code in the text.
UString OutputStatement(UStringView text, char16_t quote, bool escapeBackslashes) {
  if (text.empty()) return UString();
  const UString q(1, quote);
  UString x = ReplaceAllText(text, q, q + q);
  // In js and c a backslash starts an escape: keep it a backslash.
  if (escapeBackslashes) x = StringReplaceAll(x, u"\\", u"\\\\");
  // Line ends: CR LF as written by the platform the format comes from; a bare LF, as Linux files
  // have, the same way, so such templates do not put raw line breaks inside string literals.
  UString out;
  out.reserve(x.size() + 16);
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == u'\r' && i + 1 < x.size() && x[i + 1] == u'\n') {
      out += q + u"+\r\n#13#10" + q;
      ++i;
    } else if (x[i] == u'\n') {
      out += q + u"+\n#10" + q;
    } else {
      out.push_back(x[i]);
    }
  }
  return u"echo(" + q + out + q + u");";
}

UString Island(UStringView code) {
  if (code.empty() || code[0] != u'=') return UString(code);
  UStringView expression = code.substr(1);
  while (!expression.empty() && (expression.back() == u';' || expression.back() == u' '))
    expression.remove_suffix(1);
  return u"echo(" + UString(expression) + u");";
}

}  // namespace

UString PrepareTemplate(UStringView source) {
  UString s(source);
  UString language = u"js";

  // A first line "<?#language NAME?>" (or "#language NAME") chooses the grammar.
  const size_t cr = s.find(u'\r');
  UString first;
  if (cr != UString::npos) first = LowerText(UStringView(TrimText(s)).substr(0, cr + 1));
  if (first.find(u"<?") != UString::npos)
    first = first.size() > 5 ? first.substr(2, first.size() - 5) : UString();
  if (first.rfind(u"#language", 0) == 0) {
    const size_t space = first.find(u' ');
    UString name = space == UString::npos ? UString() : first.substr(space + 1);
    if (UString(u",js,pascal,c,basic,").find(u"," + name + u",") == UString::npos) name = u"js";
    language = name;
    size_t lineEnd = s.find(u"\r\n");
    if (lineEnd != UString::npos) {
      s.erase(0, lineEnd + 2);
    } else if ((lineEnd = s.find(u'\n')) != UString::npos) {
      s.erase(0, lineEnd + 1);
    }
  }
  const char16_t quote = language == u"pascal" ? u'\'' : u'"';
  const bool escapes = language == u"js" || language == u"c";

  UString result;
  UStringView rest = s;
  for (size_t open = rest.find(u"<?"); open != UStringView::npos; open = rest.find(u"<?")) {
    const size_t close = rest.find(u"?>", open + 2);
    if (close == UStringView::npos) break;  // the rest, "<?" included, is literal text
    result += OutputStatement(rest.substr(0, open), quote, escapes);
    result += Island(rest.substr(open + 2, close - open - 2));
    rest = rest.substr(close + 2);
  }
  result += OutputStatement(rest, quote, escapes);
  return u"#language " + language + u"\r\n" + result;
}

}  // namespace bv
