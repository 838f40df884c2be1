// The search-result template engine: templates with named fields cut the entries of a search
// page, and each entry is handed to a callback as one record.
#pragma once

#include <functional>

#include "base/ustring.h"
#include "novel/match_control.h"
#include "text/hash_tables.h"
#include "text/split.h"

namespace bv {

// Receives the record (field name -> value; the same object on every call, its values
// overwritten) and returns true to stop the search.
using SearchRecordCallback = std::function<bool(TStringHash& record)>;

// `patterns` is a "||"-list of templates: page text with fields "(#name)" or "(#name,pattern)",
// "[*]" (any text within a line) and "[+]" (any text across lines); the rest is expression text.
// The first template that matches delivers one record per match: the field "地址" (address)
// resolved against `url`, every other field as plain text. Returns the number of records
// delivered; 0 when no template matches.
int MatchSearch(UStringView html, UStringView url, UStringView patterns,
                const SearchRecordCallback& callback,
                const MatchControl& control = DefaultMatchControl());

// The expression a template becomes, and its field names in group order; false when the
// template has no field.
bool CompileSearchTemplate(UStringView templateText, UString& expression, TArrStr& fieldNames);

}  // namespace bv
