#include "http/http_response.h"

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "text/hash_tables.h"
#include "text/pattern.h"
#include "text/text_case.h"

namespace bv {

namespace {

bool NameIs(UStringView line, UStringView name, UStringView& value) {
  if (line.size() <= name.size() || line[name.size()] != u':') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (AsciiLowerChar(line[i]) != AsciiLowerChar(name[i])) return false;
  value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == u' ' || value.front() == u'\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == u' ' || value.back() == u'\t'))
    value.remove_suffix(1);
  return true;
}

std::int64_t ParseInt64(UStringView text, std::int64_t fallback) {
  std::int64_t value = 0;
  return ReadDigits(text, value) > 0 ? value : fallback;
}

// "text/html; charset=gbk" -> media type and charset.
void SplitContentType(UStringView value, UString& type, UString& charset) {
  const size_t semicolon = value.find(u';');
  type = TrimText(value.substr(0, semicolon));
  charset.clear();
  if (semicolon == UStringView::npos) return;
  const UStringView params = value.substr(semicolon + 1);
  const size_t at = AsciiLower(params).find(u"charset=");
  if (at == UString::npos) return;
  UString cs = TrimText(params.substr(at + 8).substr(0, params.substr(at + 8).find(u';')));
  if (cs.size() >= 2 && (cs.front() == u'"' || cs.front() == u'\''))
    cs = cs.substr(1, cs.size() - 2);
  charset = cs;
}

// "bytes 0-99/1000" -> first byte and total.
void ParseContentRange(UStringView value, std::int64_t& first, std::int64_t& total) {
  const size_t space = value.find(u' ');
  UStringView rest = space == UStringView::npos ? value : value.substr(space + 1);
  first = ParseInt64(rest, -1);
  const size_t slash = rest.find(u'/');
  total = slash == UStringView::npos ? -1 : ParseInt64(rest.substr(slash + 1), -1);
}

}  // namespace

void THttpResponse::Clear() {
  *this = THttpResponse();
}

void THttpResponse::ProcessHeaders() {
  ContentLength = -1;
  ContentType.clear();
  ContentEncoding.clear();
  ContentLanguage.clear();
  CharSet.clear();
  Location.clear();
  RangeStart = InstanceLength = -1;
  for (const UString& line : RawHeaders) {
    UStringView value;
    if (NameIs(line, u"Content-Length", value)) {
      ContentLength = ParseInt64(value, -1);
    } else if (NameIs(line, u"Content-Type", value)) {
      SplitContentType(value, ContentType, CharSet);
    } else if (NameIs(line, u"Content-Encoding", value)) {
      ContentEncoding = value;
    } else if (NameIs(line, u"Content-Language", value)) {
      ContentLanguage = value;
    } else if (NameIs(line, u"Location", value)) {
      Location = value;
    } else if (NameIs(line, u"Content-Range", value)) {
      ParseContentRange(value, RangeStart, InstanceLength);
    }
  }
}

UString THttpResponse::HeaderValue(UStringView name) const {
  for (const UString& line : RawHeaders) {
    UStringView value;
    if (NameIs(line, name, value)) return UString(value);
  }
  return UString();
}

UString THttpResponse::RawHeadersText() const {
  UString text;
  for (const UString& line : RawHeaders) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

void THttpResponse::SetRawHeadersText(UStringView text) {
  RawHeaders.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == UStringView::npos) end = text.size();
    if (end > start) RawHeaders.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
}

UString ResponseCookiesOf(UStringView rawHeaderText) {
  static constexpr UStringView kPrefix = u"Set-Cookie: ";
  UString work(rawHeaderText);
  TStringHash cookies;
  for (;;) {
    const UString pair = match(work, u"Set-Cookie: (*);");
    if (pair.empty()) break;
    const int at = PosText(UString(kPrefix) + pair, work);
    if (at <= 0) break;
    const size_t from = static_cast<size_t>(at - 1);
    size_t to = work.find(u"\r\n", from + kPrefix.size() + pair.size());
    if (to == UString::npos) to = work.size();
    work.erase(from, to - from);
    cookies.SetItem(UStringView(pair).substr(0, pair.find(u'=')), pair + u"; ");
  }
  UString result;
  cookies.Restart();
  while (cookies.Next())
    result += cookies.Items(cookies.CurrentKey());
  return result;
}

}  // namespace bv
