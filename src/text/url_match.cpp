/*
 * Fills address templates from a page. MatchURL splits the pattern at "||". For each template
 * holding "{", it computes a value for each placeholder against the page and replaces that
 * placeholder ignoring case. The first template that changes is resolved against absUrl. All regex
 * searches share one PageSearch, which keeps only the first engine error.
 */
#include "text/url_match.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/ascii_text.h"
#include "base/decimal.h"
#include "text/pattern.h"
#include "text/regex_ops.h"
#include "text/split.h"
#include "text/text_case.h"
#include "text/url_pattern.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

// Matches "{expression}" or "{index,expression}", where the index is letters or digits, optionally
// led by ":"; the lazy body stops at the first "}".
constexpr UStringView kPlaceholder = u"\\{(?:(?<index>\\:?[\\da-zA-Z]+),)?(?<regex>.*?)\\}";
constexpr UStringView kLinkByText =
    u"<a[^>]+?href\\s*=\\s*[\"|']?(?<url>\\s*?[^\"' >]*)[\"|']?[^<>]*>\\s*(<[^<>]+>)*?";
constexpr UStringView kLinkByTextEnd = u"\\s*(<[^<>]+>)*?\\s*</a";
constexpr UStringView kLinkByHref = u"<a[^>]+?href\\s*=\\s*[\"|']?(?<url>\\s*?[^\"' <>]*?";
constexpr UStringView kLinkByHrefEnd = u"[^\"' <>]*?)[\"|']?[^<>]*>";
constexpr UStringView kPieceSeparator = u"||______||";

// whole is the exact placeholder text to replace later; wasLiteral marks a "/.../" expression
// whose body was kept and whose option letters were dropped.
struct Placeholder {
  UString whole;
  UString index;
  UString expression;
  bool wasLiteral = false;
};

bool IsInteger(UStringView text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), IsAsciiDigit<char16_t>);
}

// Digits as a group index; past a million (or past int) it is a million, beyond any group.
int ToIndex(UStringView digits) {
  constexpr int kBeyondAnyGroup = 1000000;
  int value = 0;
  return ReadDigits(digits, value) > 0 ? std::min(value, kBeyondAnyGroup) : kBeyondAnyGroup;
}

std::vector<Placeholder> FindPlaceholders(UStringView tmpl) {
  // Compiled once per thread and reused for every template.
  thread_local std::unique_ptr<TRegExp> finder = CreateReg(kPlaceholder);
  std::vector<Placeholder> found;
  finder->SetSubject(tmpl);
  for (bool ok = finder->FindFirst(); ok; ok = finder->FindNext()) {
    Placeholder p;
    p.whole = finder->Group(0);
    p.index = finder->SubMatchs(u"index");
    p.expression = finder->SubMatchs(u"regex");
    if (!p.expression.empty() && p.expression[0] == u'/') {
      UString body = p.expression;
      int options = 0;
      if (ParseRegexLiteral(body, options)) {
        p.expression = body;
        p.wasLiteral = true;
      }
    }
    found.push_back(std::move(p));
  }
  return found;
}

// Evaluates expressions against the page, caseless and multi-line whatever a literal's letters
// said; an engine error counts as no match and is kept for the caller.
class PageSearch {
 public:
  // The engine starts with an empty expression and the page as its subject; each Find only swaps
  // the expression.
  PageSearch(UStringView source, std::optional<RegexError>* error)
      : reg_(CreateReg(u"", source)), error_(error) {}

  bool Find(UStringView expression) {
    try {
      reg_->SetRegEx(expression);
      return reg_->FindFirst();
    } catch (const RegexError& e) {
      if (error_ && !error_->has_value()) error_->emplace(e);
      return false;
    }
  }
  UString Group(int n) const { return reg_->Group(n); }
  UString Named(UStringView name) const {
    const int n = reg_->GroupNumber(name);
    return n > 0 ? reg_->Group(n) : UString();
  }

 private:
  std::unique_ptr<TRegExp> reg_;
  std::optional<RegexError>* error_;
};

// The value for one placeholder; false when it fills nothing.
bool ValueFor(const Placeholder& p, UStringView source, PageSearch& page, UString& value) {
  const UStringView index = p.index;
  // A literal without a "(*)" mask goes straight to the engine; with the mask it takes the `match`
  // route, like plain text.
  const bool literalWithoutMask = p.wasLiteral && Pos(u"(*)", p.expression) == 0;
  if (index.empty()) {
    if (literalWithoutMask || LooksLikeRegex(p.expression)) {
      if (!page.Find(p.expression)) return false;
      value = page.Group(1);
      return true;
    }
    value = match(source, p.expression, u"||", u"[*]", u"(*)", false);
    return !value.empty();
  }
  if (index[0] == u':') {
    // Only four letters after ":" are compared, so ":textual" counts as ":text".
    const UStringView word = index.substr(1, 4);
    if (word != u"text" && word != u"href") return false;
    // A plain-text body is escaped and then wrapped, so the group "url" captures an href, picked
    // by the link's text or by part of the href itself.
    const UString rx = LooksLikeRegex(p.expression) ? p.expression : QuoteRegexMeta(p.expression);
    const UString expression = word == u"text"
                                   ? UString(kLinkByText) + rx + UString(kLinkByTextEnd)
                                   : UString(kLinkByHref) + rx + UString(kLinkByHrefEnd);
    if (!page.Find(expression)) return false;
    value = page.Named(u"url");
    return true;
  }
  if (IsInteger(index)) {
    const int n = ToIndex(index);
    if (literalWithoutMask) {
      if (!page.Find(p.expression)) return false;
      value = page.Group(n);
      return true;
    }
    const UString caps = match(source, p.expression, kPieceSeparator, u"[*]", u"(*)", false);
    // Without the separator there is one capture or none, and it is the value even when empty.
    if (Pos(kPieceSeparator, caps) == 0) {
      value = caps;
      return true;
    }
    const TArrStr pieces = split(caps, kPieceSeparator);
    // Pieces count from 0, and an index past the end falls back to the first: with "a||______||b",
    // index 1 gives "b" and index 5 gives "a".
    value = n < static_cast<int>(pieces.size()) ? pieces[n] : pieces.front();
    return true;
  }
  if (!page.Find(p.expression)) return false;
  // Any other index names a group; an unknown name yields an empty value that still fills the
  // placeholder.
  value = page.Named(index);
  return true;
}

}  // namespace

UString MatchURL(UStringView source, UStringView absUrl, UStringView aPattern,
                 std::optional<RegexError>* engineError) {
  PageSearch page(source, engineError);
  for (const UString& tmpl : split(aPattern, u"||")) {
    if (tmpl.find(u'{') == UString::npos) continue;
    UString filled = tmpl;
    std::vector<Placeholder> placeholders;
    try {
      placeholders = FindPlaceholders(tmpl);
    } catch (const RegexError& e) {
      if (engineError && !engineError->has_value()) engineError->emplace(e);
      continue;
    }
    for (const Placeholder& p : placeholders) {
      UString value;
      if (ValueFor(p, source, page, value)) filled = ReplaceAllText(filled, p.whole, value);
    }
    // When no placeholder gets a value the template is unchanged, and the next template is tried.
    if (filled != tmpl) return abspath(absUrl, filled);
  }
  return UString();
}

}  // namespace bv
