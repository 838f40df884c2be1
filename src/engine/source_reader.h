// Script texts before compiling: what kind of text a host was given, decided by one rule for
// every host, and source text read into a syntax tree in the grammar it names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ast.h"
#include "engine/front_end.h"

namespace bv::script {

enum class SourceKind {
  IntermediateForm,  // begins "<?xml": syntax trees already read (intermediate_form.h)
  LanguageScript,    // begins "#language NAME": a script in that grammar
  Template,          // anything else: a runner's template; to the interpreter, a script in its
                     // language setting
};

// Where a text's first character after leading blank space is: characters up to ' ' (control
// characters included) and byte-order marks count as blank.
size_t SkipLeadingBlanks(std::u16string_view text);

// The kind, judged from the start of the text after blank space ("#language" in any case).
SourceKind ClassifySource(std::u16string_view text);

// When text is a "#language NAME" script, sets language to NAME and returns the text with that
// directive blanked out (line numbers stay as they were); otherwise returns text unchanged.
std::u16string StripLanguageLine(std::u16string_view text, std::u16string& language);

// Parses a source text in the grammar its "#language" line names, else in `language`; the
// unit's grammar is set. An unknown grammar is a ScriptError at `where`.
ast::Unit ParseSourceText(std::u16string_view text, std::u16string language,
                          const ParseOptions& options, SourcePos where);

}  // namespace bv::script
