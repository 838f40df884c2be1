#include "browser/content_blocker_json.h"

#include <optional>

#include "text/regex_literal.h"

namespace bv {

namespace {

constexpr std::string_view kWebAddress = "^https?://";
constexpr std::string_view kSpecial = ".*+?()[]{}|^$\\";

void AppendEscaped(std::string& out, UStringView literal) {
  for (unsigned char byte : TextToUtf8(literal)) {
    if (byte >= 0x80) {
      // Addresses reach the blocker percent-encoded.
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      if (kSpecial.find(static_cast<char>(byte)) != std::string_view::npos) out += '\\';
      out += static_cast<char>(byte);
    }
  }
}

// How one entry of a list appears in a url-filter expression.
struct Fragment {
  std::string expression;  // empty: matches every address
};

// A wildcard entry's literal pieces and the holes between them.
struct Wildcard {
  std::vector<UString> pieces;  // one more than holes
  std::vector<bool> captures;   // per hole: "(*)" captures, "[*]" skips
};

Wildcard CutWildcard(UStringView entry) {
  Wildcard cut;
  UString piece;
  for (size_t at = 0; at < entry.size();) {
    const UStringView hole = entry.substr(at, 3);
    if (hole == u"(*)" || hole == u"[*]" || entry[at] == u'*') {
      cut.pieces.push_back(std::move(piece));
      piece.clear();
      cut.captures.push_back(hole != u"[*]");
      at += entry[at] == u'*' ? 1 : 3;
    } else {
      piece += entry[at++];
    }
  }
  cut.pieces.push_back(std::move(piece));
  return cut;
}

// A wildcard entry matches when it yields a capture that is not empty. A hole at the end needs
// text after the last literal; one before the first literal has the address's scheme in it; with
// neither, a single hole between literals must not be empty.
std::string WildcardExpression(UStringView entry) {
  const Wildcard cut = CutWildcard(entry);
  const size_t holes = cut.captures.size();
  const bool openEnd = cut.pieces.back().empty();
  const bool openStart = cut.pieces.front().empty() && cut.captures.front();
  const bool oneMiddleHole = !openEnd && !openStart && holes == 1;
  std::string out;
  bool anyLiteral = false;
  for (size_t i = 0; i < cut.pieces.size(); ++i) {
    AppendEscaped(out, cut.pieces[i]);
    anyLiteral = anyLiteral || !cut.pieces[i].empty();
    if (i == holes) break;
    if (i == 0 && cut.pieces[0].empty()) continue;  // the prefix before it covers the hole
    out += (i + 1 == holes && openEnd) || oneMiddleHole ? ".+" : ".*";
  }
  return anyLiteral ? out : std::string();
}

// The fragments of a list as UrlInList reads it: nothing for a list that matches nothing, one
// empty fragment when it matches every address.
std::vector<Fragment> ListFragments(const std::vector<UString>& list,
                                    std::vector<UString>& skipped) {
  std::vector<Fragment> fragments;
  if (list.size() == 1 && list[0].empty()) return fragments;
  if (!list.empty() && list[0] == u"*") return {Fragment{}};
  for (const UString& entry : list) {
    if (entry.empty()) continue;
    if (entry == u"*") return {Fragment{}};
    if (entry.find(u'*') == UString::npos) {
      Fragment plain;
      AppendEscaped(plain.expression, entry);
      fragments.push_back(std::move(plain));
      continue;
    }
    UString literal = entry;
    int options = 0;
    if (ParseRegexLiteral(literal, options)) {
      skipped.push_back(entry);
      continue;
    }
    Fragment wildcard{WildcardExpression(entry)};
    if (wildcard.expression.empty()) return {Fragment{}};
    fragments.push_back(std::move(wildcard));
  }
  return fragments;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

class RuleWriter {
 public:
  // Addresses holding both fragments, in either order.
  void Add(const Fragment& domain, const Fragment& entry, std::string_view action) {
    if (domain.expression.empty() || entry.expression.empty() ||
        domain.expression == entry.expression) {
      const std::string& one = domain.expression.empty() ? entry.expression : domain.expression;
      Write(std::string(kWebAddress) + (one.empty() ? "" : ".*" + one), action);
      return;
    }
    Write(std::string(kWebAddress) + ".*" + domain.expression + ".*" + entry.expression, action);
    Write(std::string(kWebAddress) + ".*" + entry.expression + ".*" + domain.expression, action);
  }

  ContentBlockerRules Finish(std::vector<UString> skipped) {
    ContentBlockerRules result;
    result.json = "[" + body_ + "]";
    result.ruleCount = count_;
    result.skipped = std::move(skipped);
    return result;
  }

 private:
  void Write(const std::string& urlFilter, std::string_view action) {
    if (count_++ > 0) body_ += ",\n";
    body_ += "{\"trigger\":{\"url-filter\":";
    AppendJsonString(body_, urlFilter);
    body_ += "},\"action\":{\"type\":\"";
    body_ += action;
    body_ += "\"}}";
  }

  std::string body_;
  int count_ = 0;
};

}  // namespace

ContentBlockerRules ContentBlockerJson(const std::vector<TFilterItem>& rules) {
  // The blocker lets a later rule overrule an earlier one, the decision the other way round: so
  // rules go in reverse order, and within a rule the exclusions after the blocks.
  RuleWriter writer;
  std::vector<UString> skipped;
  for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
    const std::vector<Fragment> domains = ListFragments(rule->Domains, skipped);
    const std::vector<Fragment> includes = ListFragments(rule->IncludeUrls, skipped);
    const std::vector<Fragment> excludes = ListFragments(rule->ExcludeUrls, skipped);
    for (const Fragment& domain : domains) {
      for (const Fragment& include : includes)
        writer.Add(domain, include, "block");
    }
    for (const Fragment& domain : domains) {
      for (const Fragment& exclude : excludes)
        writer.Add(domain, exclude, "ignore-previous-rules");
    }
  }
  return writer.Finish(std::move(skipped));
}

}  // namespace bv
