/*
 * Turns each template into an expression in two steps. First, shorthand and preset fields are
 * widened into the "(#name,pattern)" form. Then every field becomes a capturing group of its
 * pattern, and its name is recorded in order. MatchSearch tries the templates in turn, and the
 * first with a match passes each match to the callback through one shared record.
 */
#include "novel/search_list.h"

#include "base/ascii_text.h"
#include "text/html_text.h"
#include "text/regex_ops.h"
#include "text/split.h"
#include "text/text_case.h"
#include "text/url.h"

namespace bv {

namespace {

constexpr UStringView kAddressField = u"地址";

struct PresetField {
  UStringView written;
  UStringView withPattern;
};
constexpr PresetField kPresetFields[] = {
    {u"(#简介)", u"(#简介,[\\s\\S]*?)"},
    {u"(#地址)", u"(#地址,[^ \"'><]*?)"},
    {u"(#url)", u"(#url,[^ \"'><]*?)"},
    {u"(#desc)", u"(#desc,[\\s\\S]*?)"},
};

// tit is the name up to the first comma; the outer second group wraps the optional pattern that
// runs up to the closing parenthesis.
constexpr UStringView kFieldExpression = u"\\(#(?<tit>[^,]*?),((?<pat>.*?))?\\)";

// Delivers every match of one compiled template; returns the number delivered.
int DeliverMatches(TRegExp& reg, const TArrStr& fieldNames, UStringView url, TStringHash& record,
                   const SearchRecordCallback& callback, const MatchControl& control) {
  int delivered = 0;
  bool found = true;  // the caller found the first match
  while (found && !control.Stopped()) {
    for (size_t j = 0; j < fieldNames.size(); ++j) {
      const UString value = reg.Group(static_cast<int>(j) + 1);
      // Only 地址 is made absolute; every other field loses its markup through html2txt.
      record.SetItem(fieldNames[j],
                     fieldNames[j] == kAddressField ? abspath(url, value) : html2txt(value));
    }
    ++delivered;
    // A true return ends the search after this record, which is still counted.
    if (callback(record)) break;
    if (!control.PauseAndContinue()) break;
    try {
      found = reg.FindNext();
    } catch (const RegexError&) {
      found = false;
    }
  }
  return delivered;
}

}  // namespace

bool CompileSearchTemplate(UStringView templateText, UString& expression, TArrStr& fieldNames) {
  UString text = ReplaceAllText(templateText, u"[*]", u".*?");
  text = ReplaceAllText(text, u"[+]", u"[\\s\\S]*?");
  for (const PresetField& preset : kPresetFields)
    text = ReplaceAllText(text, preset.written, preset.withPattern);
  // Bare fields such as "(#作者)" become "(#作者,.*?)", so every field has a pattern before the field
  // expression runs.
  text = ReplaceFixed(text, u"/\\((\\#[^,\\)]*?)\\)/is", u"($1,.*?)");

  fieldNames.clear();
  auto fields = CreateReg(kFieldExpression, text);
  fields->Compile();
  const int nameGroup = fields->GroupNumber(u"tit");
  for (bool found = fields->FindFirst(); found; found = fields->FindNext())
    fieldNames.push_back(fields->Group(nameGroup));
  if (fieldNames.empty()) return false;
  // Example: "<a href=\"(#地址)\">(#书名)</a>" becomes "<a href=\"([^ \"'><]*?)\">(.*?)</a>" with
  // names 地址 and 书名. When the patterns hold no groups of their own, group j+1 holds field j.
  fields->ReplaceAll(u"(\\2)");
  expression = fields->Subject();
  return true;
}

int MatchSearch(UStringView html, UStringView url, UStringView patterns,
                const SearchRecordCallback& callback, const MatchControl& control) {
  TStringHash record;
  for (const UString& templateText : split(patterns, u"||")) {
    if (control.Stopped()) return 0;
    UString expression;
    TArrStr fieldNames;
    if (!CompileSearchTemplate(templateText, expression, fieldNames)) continue;
    // The fields of this template start empty in the reused record.
    for (const UString& name : fieldNames)
      record.SetItem(name, UString());
    auto reg = CreateReg(expression, html);
    bool found = false;
    try {
      found = reg->FindFirst();
    } catch (const RegexError&) {
      // A template that is no valid expression matches nothing.
      found = false;
    }
    // A template that finds nothing, or fails, lets the next one try.
    if (!found) continue;
    return DeliverMatches(*reg, fieldNames, url, record, callback, control);
  }
  return 0;
}

}  // namespace bv
