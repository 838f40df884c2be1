/*
 * Reads a host declaration text into a Declaration: a kind keyword, a name, an optional
 * parenthesized list of parameter groups separated by ";", an optional ": type" and an optional
 * closing ";". FindOutsideQuotes and SplitOutsideQuotes step over quoted literals, so a ")", ";",
 * "," or "=" inside a default value never splits the text. Each group's names share its modifier,
 * type and default. Any unreadable part raises Invalid with the whole declaration.
 */
#include "engine/declaration.h"

#include "base/ascii_text.h"
#include "engine/convert.h"
#include "engine/names.h"
#include "engine/script_error.h"

namespace bv::script {

namespace {

bool IsBlank(char16_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsIdentChar(char16_t c) {
  return IsAsciiWordChar(c) || c >= 0x80;
}

std::u16string Trim(std::u16string_view s) {
  return std::u16string(TrimAny(s, u" \t\r\n"));
}

std::u16string CollapseBlanks(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : Trim(s)) {
    if (IsBlank(c)) {
      // After trimming, each run of blanks becomes one space: "array  of\tstring" gives "array of
      // string".
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

[[noreturn]] void Invalid(std::u16string_view text) {
  throw ScriptError(u"Invalid declaration: " + std::u16string(text));
}

size_t FindOutsideQuotes(std::u16string_view s, char16_t what) {
  char16_t quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // A doubled quote closes and reopens the literal, so 'it''s' stays quoted throughout. An
    // unclosed quote hides the rest of the text and gives npos.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == what) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

// Splits at separator characters that are outside quoted literals.
std::vector<std::u16string_view> SplitOutsideQuotes(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string_view> parts;
  size_t at;
  while ((at = FindOutsideQuotes(s, sep)) != std::u16string_view::npos) {
    parts.push_back(s.substr(0, at));
    s.remove_prefix(at + 1);
  }
  // The last part is always pushed, so the result has at least one part and empty parts are kept:
  // "a,,b" gives three.
  parts.push_back(s);
  return parts;
}

Value ParseDefault(std::u16string_view raw, std::u16string_view whole) {
  std::u16string text = Trim(raw);
  if (text.empty()) Invalid(whole);
  char16_t q = text[0];
  if (q == '\'' || q == '"') {
    std::u16string out;
    size_t i = 1;
    for (;;) {
      if (i >= text.size()) Invalid(whole);
      if (text[i] == q) {
        // A doubled quote stands for one quote character: 'it''s' reads as it's.
        if (i + 1 < text.size() && text[i + 1] == q) {
          out.push_back(q);
          i += 2;
          continue;
        }
        break;
      }
      out.push_back(text[i++]);
    }
    // The closing quote must be the last unit, so any text after the literal is refused.
    if (i + 1 != text.size()) Invalid(whole);
    return Value(std::move(out));
  }
  std::u16string upper = UpperName(text);
  if (upper == u"TRUE") return Value(true);
  if (upper == u"FALSE") return Value(false);
  // Words are compared after UpperName, so nil, Null and True are all accepted. Anything else must
  // be a number as ParseNumber reads it.
  if (upper == u"NIL" || upper == u"NULL") return Value::NullValue();
  if (auto n = ParseNumber(text)) return *n;
  Invalid(whole);
}

}  // namespace

size_t Declaration::RequiredCount() const {
  size_t n = 0;
  for (size_t i = 0; i < params.size(); ++i) {
    // The count runs up to the last parameter without a default, so a default placed before a
    // required parameter does not make it optional: (a=1; b; c=2) gives 2.
    if (!params[i].hasDefault) n = i + 1;
  }
  return n;
}

Declaration ParseDeclaration(std::u16string_view whole) {
  Declaration decl;
  std::u16string_view s = whole;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && IsBlank(s[i]))
      ++i;
  };
  auto readWord = [&] {
    skipBlanks();
    size_t start = i;
    while (i < s.size() && IsIdentChar(s[i]))
      ++i;
    return std::u16string(s.substr(start, i - start));
  };
  std::u16string kind = UpperName(readWord());
  if (kind == u"PROCEDURE") {
    decl.kind = Declaration::Kind::Procedure;
  } else if (kind == u"CONSTRUCTOR") {
    decl.kind = Declaration::Kind::Constructor;
  } else if (kind == u"FUNCTION" || kind == u"FUNTION") {  // one registered text misspells it
    decl.kind = Declaration::Kind::Function;
  } else {
    Invalid(whole);
  }
  decl.name = readWord();
  if (decl.name.empty() || (decl.name[0] >= '0' && decl.name[0] <= '9')) Invalid(whole);
  skipBlanks();
  if (i < s.size() && s[i] == '(') {
    size_t close = FindOutsideQuotes(s.substr(i), ')');
    if (close == std::u16string_view::npos) Invalid(whole);
    std::u16string_view inside = s.substr(i + 1, close - 1);
    i += close + 1;
    for (std::u16string_view group : SplitOutsideQuotes(inside, ';')) {
      std::u16string g = Trim(group);
      if (g.empty()) continue;
      bool byRef = false, isConst = false;
      size_t wordEnd = 0;
      while (wordEnd < g.size() && IsIdentChar(g[wordEnd]))
        ++wordEnd;
      std::u16string first = UpperName(g.substr(0, wordEnd));
      if ((first == u"VAR" || first == u"OUT" || first == u"CONST") && wordEnd < g.size() &&
          IsBlank(g[wordEnd])) {
        byRef = first != u"CONST";
        isConst = first == u"CONST";
        g = Trim(std::u16string_view(g).substr(wordEnd));
      }
      std::u16string_view rest = g;
      // The "=" is searched outside quotes and the ":" only before it, so colons or "=" inside a
      // default cannot disturb the type or the names.
      size_t eq = FindOutsideQuotes(rest, '=');
      std::u16string_view head = rest.substr(0, eq);
      size_t colon = head.find(':');
      std::u16string_view names = head.substr(0, colon);
      std::u16string type =
          colon == std::u16string_view::npos ? u"" : CollapseBlanks(head.substr(colon + 1));
      bool hasDefault = eq != std::u16string_view::npos;
      // The default is parsed once per group and copied to each name, so "a, b: integer = 0" gives
      // both a default of 0.
      Value def = hasDefault ? ParseDefault(rest.substr(eq + 1), whole) : Value();
      for (std::u16string_view n : SplitOutsideQuotes(names, ',')) {
        ParamDecl p;
        p.name = Trim(n);
        if (p.name.empty()) Invalid(whole);
        for (char16_t c : p.name) {
          if (!IsIdentChar(c)) Invalid(whole);
        }
        p.type = type;
        p.byRef = byRef;
        p.isConst = isConst;
        p.hasDefault = hasDefault;
        p.defaultValue = def;
        decl.params.push_back(std::move(p));
      }
    }
  }
  skipBlanks();
  if (i < s.size() && s[i] == ':') {
    // The result type runs to the next ";" or the end, and a ":" with nothing after it is invalid.
    size_t end = s.find(';', i);
    decl.resultType = CollapseBlanks(s.substr(
        i + 1, end == std::u16string_view::npos ? std::u16string_view::npos : end - i - 1));
    i = end == std::u16string_view::npos ? s.size() : end;
    if (decl.resultType.empty()) Invalid(whole);
  }
  skipBlanks();
  if (i < s.size() && s[i] == ';') ++i;
  skipBlanks();
  // Anything left after the optional ";" makes the whole text invalid.
  if (i != s.size()) Invalid(whole);
  return decl;
}

}  // namespace bv::script
