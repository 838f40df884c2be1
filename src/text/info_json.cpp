#include "text/info_json.h"

namespace bv {

namespace {

bool IsSpace(char16_t c) {
  return c <= u' ';
}

UStringView TrimView(UStringView s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

void SkipSpace(UStringView& s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
}

// One left-to-right pass, so an escaped backslash before "n" stays a backslash and an "n".
// `quote` (or 0 for a key or a bare value) may be escaped as well. Unknown escapes stay as written.
UString Unescape(UStringView s, char16_t quote) {
  UString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c != u'\\' || i + 1 == s.size()) {
      out += c;
      continue;
    }
    const char16_t next = s[i + 1];
    if (next == u'\\' || next == u'/' || (quote != 0 && next == quote)) {
      out += next;
    } else if (next == u'r' || next == u'R') {
      out += u'\r';
    } else if (next == u'n' || next == u'N') {
      out += u'\n';
    } else {
      out += c;
      continue;
    }
    ++i;
  }
  return out;
}

// Position of the quote that closes a value opened by `quote` (the text after the opening quote):
// the first one not escaped by an odd run of backslashes; npos when there is none.
size_t ClosingQuote(UStringView s, char16_t quote) {
  size_t backslashes = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == quote && backslashes % 2 == 0) return i;
    backslashes = s[i] == u'\\' ? backslashes + 1 : 0;
  }
  return UStringView::npos;
}

UStringView Unquote(UStringView key) {
  if (key.size() >= 2 && (key.front() == u'"' || key.front() == u'\'') &&
      key.back() == key.front()) {
    key.remove_prefix(1);
    key.remove_suffix(1);
  }
  return key;
}

}  // namespace

UString Info2Json(const TStringHash& info) {
  UString out = u"{";
  info.ForEachItem([&out](const UString& key, const UString& value) {
    out += key;
    out += u":\"";
    for (char16_t c : value) {
      switch (c) {
        case u'\\':
          out += u"\\\\";
          break;
        case u'\r':
          out += u"\\r";
          break;
        case u'\n':
          out += u"\\n";
          break;
        case u'"':
          out += u"\\\"";
          break;
        default:
          out += c;
      }
    }
    out += u"\",";
  });
  if (out.back() == u',') out.pop_back();
  out += u'}';
  return out;
}

void Json2Info(UStringView text, TStringHash& info) {
  UStringView s = TrimView(text);
  if (s.empty() || s.front() != u'{') return;
  s.remove_prefix(1);
  for (;;) {
    SkipSpace(s);
    if (!s.empty() && s.front() == u',') s.remove_prefix(1);
    SkipSpace(s);
    if (s.empty() || s.front() == u'}') return;
    const size_t colon = s.find(u':');
    if (colon == UStringView::npos) return;
    const UString key = Unescape(Unquote(TrimView(s.substr(0, colon))), 0);
    s.remove_prefix(colon + 1);
    SkipSpace(s);
    if (!s.empty() && (s.front() == u'"' || s.front() == u'\'')) {
      const char16_t quote = s.front();
      s.remove_prefix(1);
      const size_t end = ClosingQuote(s, quote);
      const UStringView body = end == UStringView::npos ? s : s.substr(0, end);
      info.SetItem(key, Unescape(body, quote));
      s.remove_prefix(end == UStringView::npos ? s.size() : end + 1);
    } else {
      size_t end = s.find(u',');
      if (end == UStringView::npos) end = s.find(u'}');
      if (end == UStringView::npos) end = s.size();
      info.SetItem(key, Unescape(TrimView(s.substr(0, end)), 0));
      s.remove_prefix(end);
    }
  }
}

}  // namespace bv
