#include "engine/source_reader.h"

#include "base/ascii_text.h"

namespace bv::script {

namespace {

constexpr std::u16string_view kLanguageDirective = u"#language";

}  // namespace

size_t SkipLeadingBlanks(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] <= u' ' || text[i] == 0xFEFF))
    ++i;
  return i;
}

SourceKind ClassifySource(std::u16string_view text) {
  const std::u16string_view start = text.substr(SkipLeadingBlanks(text));
  if (start.starts_with(u"<?xml")) return SourceKind::IntermediateForm;
  if (StartsWithAsciiNoCase(start, kLanguageDirective)) return SourceKind::LanguageScript;
  return SourceKind::Template;
}

std::u16string StripLanguageLine(std::u16string_view text, std::u16string& language) {
  std::u16string out(text);
  const size_t i = SkipLeadingBlanks(out);
  if (!StartsWithAsciiNoCase(std::u16string_view(out).substr(i), kLanguageDirective)) return out;
  size_t end = i + kLanguageDirective.size();
  while (end < out.size() && out[end] != '\r' && out[end] != '\n')
    ++end;
  const size_t nameStart = i + kLanguageDirective.size();
  language = TrimAny(std::u16string_view(out).substr(nameStart, end - nameStart), u" \t");
  for (size_t k = i; k < end; ++k)
    out[k] = ' ';
  return out;
}

ast::Unit ParseSourceText(std::u16string_view text, std::u16string language,
                          const ParseOptions& options, SourcePos where) {
  const std::u16string body = StripLanguageLine(text, language);
  const FrontEnd* fe = FindFrontEnd(language);
  if (!fe) throw ScriptError(u"Unknown language: '" + language + u"'", where);
  ast::Unit unit = fe->Parse(body, options);
  unit.grammar = std::u16string(fe->Name());
  return unit;
}

}  // namespace bv::script
