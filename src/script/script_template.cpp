#include "script/script_template.h"

#include "base/ascii_text.h"
#include "text/text_case.h"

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

// A first line "<?#language NAME?>" (or "#language NAME") that chooses the template's grammar.
struct LanguageLine {
  UString language;  // "" when the first line chooses none; an unknown name chooses js
  size_t start = 0;  // where the line begins (after leading blanks)
  size_t end = 0;    // where its line end (CR LF, or a bare LF or CR) begins
  size_t next = 0;   // where the next line begins
};

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF;
}

LanguageLine FindLanguageLine(UStringView s) {
  LanguageLine line;
  while (line.start < s.size() && IsBlank(s[line.start]))
    ++line.start;
  line.end = s.find_first_of(u"\r\n", line.start);
  if (line.end == UStringView::npos) return line;
  line.next = line.end + (s.substr(line.end, 2) == u"\r\n" ? 2 : 1);
  UString first = LowerText(TrimText(s.substr(line.start, line.end - line.start)));
  if (first.rfind(u"<?", 0) == 0 && first.size() >= 4 && first.ends_with(u"?>"))
    first = TrimText(UStringView(first).substr(2, first.size() - 4));
  if (first.rfind(u"#language", 0) != 0) return line;
  const size_t space = first.find(u' ');
  const UString name = space == UString::npos ? UString() : TrimText(first.substr(space + 1));
  const bool known = UString(u",js,pascal,c,basic,").find(u"," + name + u",") != UString::npos;
  line.language = known ? name : u"js";
  return line;
}

}  // namespace

UString PrepareTemplate(UStringView source) {
  UString s(source);
  const LanguageLine line = FindLanguageLine(s);
  // The line that chose the grammar becomes the directive line, in its place, so every line of
  // the template keeps its number. Without one no line is added: js is the runner's language.
  UString directive;
  UString language = u"js";
  if (!line.language.empty()) {
    language = line.language;
    directive = s.substr(0, line.start) + u"#language " + language +
                s.substr(line.end, line.next - line.end);
    s.erase(0, line.next);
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
  return directive + result;
}

}  // namespace bv
