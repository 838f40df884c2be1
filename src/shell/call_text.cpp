#include "shell/call_text.h"

#include <regex>

#include "base/ascii_text.h"

namespace bv::shell {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsNameChar(char16_t c) {
  // \w of the pattern, plus "$"; any letter outside ASCII counts as a word character too.
  return c == u'$' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
         (c >= u'A' && c <= u'Z') || c >= 0x80;
}

char16_t Escaped(char16_t c) {
  switch (c) {
    case u't':
      return u'\t';
    case u'n':
      return u'\n';
    case u'r':
      return u'\r';
    default:
      return c;
  }
}

}  // namespace

UString CallTextFunctionName(UStringView text) {
  const size_t open = text.find(u'(');
  return TrimText((open == UStringView::npos ? text : text.substr(0, open)));
}

bool IsSingleCall(UStringView text) {
  // ^([\$\w]+)[^;]*?\)\s*?;*?$ : a name, anything but ";" up to the last ")" that is followed
  // only by blanks and then only by semicolons.
  size_t i = 0;
  while (i < text.size() && IsNameChar(text[i]))
    ++i;
  if (i == 0) return false;
  size_t end = text.size();
  while (end > i && text[end - 1] == u';')
    --end;
  while (end > i && IsBlank(text[end - 1]))
    --end;
  if (end == i || text[end - 1] != u')') return false;
  return text.substr(i, end - 1 - i).find(u';') == UStringView::npos;
}

std::vector<UString> ParseCallArguments(UStringView text) {
  std::vector<UString> args;
  const size_t open = text.find(u'(');
  if (open == UStringView::npos) return args;
  const UStringView list = text.substr(open + 1);
  char16_t lastNonBlank = 0;  // outside quotes; 0 at the start of the list
  for (size_t i = 0; i < list.size();) {
    const char16_t c = list[i];
    if (c == u'"' || c == u'\'') {
      UString arg;
      size_t j = i + 1;
      for (; j < list.size(); ++j) {
        const char16_t d = list[j];
        if (d == u'\\' && j + 1 < list.size()) {
          const char16_t next = list[j + 1];
          if (next == u't' || next == u'n' || next == u'r' || next == u'"' || next == u'\'') {
            arg.push_back(Escaped(next));
          } else {
            arg.push_back(d);
            arg.push_back(next);
          }
          ++j;
        } else if (d == c) {
          if (j + 1 < list.size() && list[j + 1] == c) {
            arg.push_back(c);
            ++j;
          } else {
            break;
          }
        } else {
          arg.push_back(d);
        }
      }
      args.push_back(std::move(arg));
      lastNonBlank = c;
      i = j + 1;
      continue;
    }
    if (!IsBlank(c) && (i == 0 || lastNonBlank == u',')) {
      // A bare argument; its terminator is consumed with it (so ",," gives one empty argument).
      size_t j = i;
      while (j < list.size() && list[j] != u',' && list[j] != u')')
        ++j;
      args.emplace_back(list.substr(i, j - i));
      if (j == list.size()) break;
      lastNonBlank = list[j];
      i = j + 1;
      continue;
    }
    if (!IsBlank(c)) lastNonBlank = c;
    ++i;
  }
  return args;
}

}  // namespace bv::shell
