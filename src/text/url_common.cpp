/*
 * Small text helpers for the URL code, plus a per-thread cache of compiled regex engines for fixed
 * expressions.
 */
#include "text/url_common.h"

#include <memory>
#include <unordered_map>

#include "text/regex_ops.h"
#include "text/text_case.h"

namespace bv {

UString TrimText(UStringView text) {
  size_t start = 0;
  size_t end = text.size();
  // Every unit up to and including the space counts as blank, so tabs, line ends and other control
  // units are trimmed too.
  while (start < end && text[start] <= u' ')
    ++start;
  while (end > start && text[end - 1] <= u' ')
    --end;
  return UString(text.substr(start, end - start));
}

UString BackslashesToSlashes(UStringView text) {
  UString out(text);
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

bool StartsWithAsciiNoCase(UStringView text, UStringView prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLowerChar(text[i]) != AsciiLowerChar(prefix[i])) return false;
  return true;
}

UString ReplaceFixed(UStringView source, UStringView expression, UStringView target) {
  // Only the program's own fixed expressions come here, so the cache stays small.
  thread_local std::unordered_map<UString, std::unique_ptr<TRegExp>> engines;
  // operator[] inserts an empty slot for a new expression; its engine is created once and kept for
  // the thread's life.
  auto& engine = engines[UString(expression)];
  if (!engine) engine = CreateReg();
  return regreplace(source, expression, target, engine.get());
}

}  // namespace bv
