#include "text/url_pattern.h"

#include "base/ascii_text.h"
#include "text/regex_ops.h"
#include "text/text_case.h"
#include "text/url_domain.h"

namespace bv {

UString url2creg(UStringView url) {
  if (!isURL(url)) return UString(url);
  const UString host = getdomain(url, true);
  if (host == url) return UString(url);
  // The host is lower-cased, so it is looked for ignoring case, and behind the scheme, where
  // getdomain took it from ("h" would otherwise be found in "http").
  const UString trimmed = TrimText(url);
  int from = static_cast<int>(url.find(trimmed)) + 1;
  for (UStringView scheme : {u"http://", u"https://"})
    if (StartsWithAsciiNoCase(BackslashesToSlashes(trimmed), scheme))
      from += static_cast<int>(scheme.size());
  const int at = PosText(host, url, from);
  if (at == 0) return UString(url);
  UString path(url.substr(at - 1 + host.size()));
  if (path.empty()) return path;
  // "[a-zA-z]" is kept as written: the range also admits the six characters between Z and a.
  path = ReplaceFixed(path, u"(\\%\\w{2})+", u"任意字符");
  path = ReplaceFixed(path, u"([a-zA-z]+)\\d+([a-zA-z]+)?", u"$1数字$2");
  path = ReplaceFixed(path, u"\\d+\\b", u"数字");
  return ReplaceFixed(path, u"\\b\\d+", u"数字");
}

UString creg2reg(UStringView url) {
  UString s = ReplaceFixed(url, u"数字", u"\\d+");
  s = ReplaceFixed(s, u"任意字符", u".*?");
  return ReplaceFixed(s, u"字符", u"\\w+");
}

UString reg2creg(UStringView url) {
  UString s = ReplaceFixed(url, u"\\\\d\\+", u"数字");
  s = ReplaceFixed(s, u"\\.\\*\\?", u"任意字符");
  s = ReplaceFixed(s, u"\\\\w\\+", u"字符");
  return ReplaceFixed(s, u"\\\\([\\.\\[\\]\\(\\)\\?\\*\\+\\{\\}\\^\\$\\|\\\\])", u"$1");
}

UString QuoteRegexMeta(UStringView text) {
  static constexpr UStringView kMeta = u"$()*+.?[\\]^{|}";
  UString out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 0) {
      // "\0" followed by an octal digit would read as another character: spell it out then.
      const bool octalNext = i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7';
      out += octalNext ? u"\\000" : u"\\0";
      continue;
    }
    if (kMeta.find(c) != UStringView::npos) out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

UString url2reg(UStringView url) {
  return creg2reg(QuoteRegexMeta(url2creg(url)));
}

}  // namespace bv
