// The intermediate form of a script: its syntax trees (the main text and every unit it
// imports), written as text that begins with "<?xml". Loading it skips lexing and parsing, so a
// runner that caches it parses a script once per process. The payload is a compact prefix code
// of the tree (form_code.h), not XML markup: only the envelope is XML. Each unit's tag names the
// unit and the grammar it was read in, so that eval texts of a loaded script are read in its
// grammar. The header's version number tells the payload's code: 2 is written, 1 still read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ast.h"

namespace bv::script {

// units: the imported units in the order of their unit numbers (1, 2, ...).
std::u16string WriteIntermediateForm(const ast::Unit& main,
                                     const std::vector<const ast::Unit*>& units);

struct LoadedForm {
  ast::Unit main;
  std::vector<ast::Unit> units;  // unit i carries the unit number i + 1 in its positions
};
// Throws ScriptError on damaged or hostile text; never trusts a count or a kind it reads.
LoadedForm ReadIntermediateForm(std::u16string_view text);

// The compile directive: a line break followed by "#complie" (any case) and a path up to the
// next line end. Removes the word and the path from text and returns the path, trimmed and
// lower-cased; "" when there is none.
std::u16string TakeCompileDirective(std::u16string& text);

// Writes the form as UTF-8; "\\" in the path is a separator. False when the file cannot be
// written (the compilation itself still stands).
bool SaveIntermediateForm(const std::u16string& path, const std::u16string& form);

}  // namespace bv::script
