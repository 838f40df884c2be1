/*
 * Decides what kind of source a text is and parses language scripts. A leading "<?xml" marks the
 * intermediate form, a leading #language directive a language script, and anything else a
 * template. ParseSourceText takes the language name from the directive line, blanks that line and
 * hands the text to the front end registered under that name.
 */
#include "engine/source_reader.h"

namespace bv::script {

namespace {

// lowerWord must already be lower case; only ASCII letters of the text are folded.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view lowerWord) {
  if (text.size() < lowerWord.size()) return false;
  for (size_t k = 0; k < lowerWord.size(); ++k) {
    char16_t c = text[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    if (c != lowerWord[k]) return false;
  }
  return true;
}

constexpr std::u16string_view kLanguageDirective = u"#language";

}  // namespace

size_t SkipLeadingBlanks(std::u16string_view text) {
  size_t i = 0;
  // Skips every character up to space, so tabs and line breaks too, and the byte-order mark.
  while (i < text.size() && (text[i] <= u' ' || text[i] == 0xFEFF))
    ++i;
  return i;
}

SourceKind ClassifySource(std::u16string_view text) {
  const std::u16string_view start = text.substr(SkipLeadingBlanks(text));
  // The xml test is case-sensitive, unlike the directive test.
  if (start.starts_with(u"<?xml")) return SourceKind::IntermediateForm;
  if (StartsWithIgnoringCase(start, kLanguageDirective)) return SourceKind::LanguageScript;
  return SourceKind::Template;
}

std::u16string StripLanguageLine(std::u16string_view text, std::u16string& language) {
  std::u16string out(text);
  const size_t i = SkipLeadingBlanks(out);
  if (!StartsWithIgnoringCase(std::u16string_view(out).substr(i), kLanguageDirective)) return out;
  size_t end = i + kLanguageDirective.size();
  while (end < out.size() && out[end] != '\r' && out[end] != '\n')
    ++end;
  const size_t nameStart = i + kLanguageDirective.size();
  std::u16string name(out.substr(nameStart, end - nameStart));
  const size_t b = name.find_first_not_of(u" \t");
  const size_t e = name.find_last_not_of(u" \t");
  // The name is trimmed of spaces and tabs: "#Language  js \r\n" gives "js", and a bare directive
  // gives "".
  language = b == std::u16string::npos ? u"" : name.substr(b, e - b + 1);
  // Blanking the directive instead of erasing it keeps later line and column positions unchanged.
  for (size_t k = i; k < end; ++k)
    out[k] = ' ';
  return out;
}

ast::Unit ParseSourceText(std::u16string_view text, std::u16string language,
                          const ParseOptions& options, SourcePos where) {
  // A directive's name replaces the language passed in; without one, the passed-in language
  // stands.
  const std::u16string body = StripLanguageLine(text, language);
  const FrontEnd* fe = FindFrontEnd(language);
  if (!fe) throw ScriptError(u"Unknown language: '" + language + u"'", where);
  ast::Unit unit = fe->Parse(body, options);
  unit.grammar = std::u16string(fe->Name());
  return unit;
}

}  // namespace bv::script
