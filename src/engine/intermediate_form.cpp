/*
 * Converts a compiled script's syntax trees to the text form and back, and pulls the compile
 * directive that says where that text is saved out of a source. WriteIntermediateForm wraps each
 * unit's payload from form_payload in an XML envelope, with the main unit first.
 * ReadIntermediateForm walks the same envelope and picks the payload reader from the header's
 * version character. Any mismatch it finds goes to form::Damaged, which throws ScriptError.
 */
#include "engine/intermediate_form.h"

#include <filesystem>
#include <fstream>

#include "engine/form_payload.h"
#include "engine/front_end.h"
#include "engine/source_reader.h"

namespace bv::script {

using namespace ast;

namespace {

// Both versions share the envelope; only the header's version number differs.
constexpr std::u16string_view kHeaderStart =
    u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bvscript version=\"";
constexpr std::u16string_view kHeaderEnd = u"\">\r\n";
constexpr char16_t kVersion = u'2';
constexpr std::u16string_view kFooter = u"</bvscript>\r\n";
constexpr std::u16string_view kUnitOpen = u"<unit name=\"";
constexpr std::u16string_view kGrammarAttribute = u"\" grammar=\"";
constexpr std::u16string_view kUnitClose = u"</unit>\r\n";

// A unit's tag as XML, so that the form stays readable where it says what it holds.
void AttributeText(std::u16string_view s, std::u16string& out) {
  for (char16_t c : s) {
    if (c == '<') {
      out += u"&lt;";
    } else if (c == '>') {
      out += u"&gt;";
    } else if (c == '&') {
      out += u"&amp;";
    } else if (c == '"') {
      out += u"&quot;";
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE) {
      out += u"&#";
      std::u16string digits;
      uint32_t v = c;
      // Digits come out least significant first and are inserted at the front, so 55357 is written
      // in reading order.
      do {
        digits.insert(digits.begin(), static_cast<char16_t>('0' + v % 10));
        v /= 10;
      } while (v);
      out += digits;
      out.push_back(';');
    } else {
      out.push_back(c);
    }
  }
}

bool Expect(std::u16string_view text, size_t& at, std::u16string_view what) {
  if (text.substr(at, what.size()) != what) return false;
  at += what.size();
  return true;
}

// The grammar a unit's tag records (forms written before grammars were recorded have none).
// The tag repeats the unit's name: it must say what the payload says.
std::u16string GrammarOfTag(std::u16string_view attributes, const std::u16string& name) {
  std::u16string grammar;
  // The grammar is everything after the grammar attribute up to the end of the tag. It must name a
  // front end spelled exactly as that front end names itself.
  const size_t split = attributes.find(kGrammarAttribute);
  if (split != std::u16string_view::npos) {
    grammar = std::u16string(attributes.substr(split + kGrammarAttribute.size()));
    const FrontEnd* fe = FindFrontEnd(grammar);
    if (!fe || fe->Name() != grammar) form::Damaged();
    attributes = attributes.substr(0, split);
  }
  // What remains must be the name escaped the way the writer escaped it: a unit named a<b needs
  // the text "a&lt;b".
  std::u16string escapedName;
  AttributeText(name, escapedName);
  if (attributes != escapedName) form::Damaged();
  return grammar;
}

}  // namespace

void form::Damaged() {
  throw ScriptError(u"Damaged intermediate form", SourcePos{1, 1, 0});
}

// Unit 0 is always main, followed by units in the given order; the reader rebuilds form.main and
// form.units from this order. The grammar attribute is left out when the unit has none, and the
// reader then gives an empty grammar.
std::u16string WriteIntermediateForm(const Unit& main, const std::vector<const Unit*>& units) {
  std::u16string out(kHeaderStart);
  out.push_back(kVersion);
  out += kHeaderEnd;
  auto write = [&](const Unit& unit) {
    out += kUnitOpen;
    AttributeText(unit.name, out);
    if (!unit.grammar.empty()) {
      out += kGrammarAttribute;
      AttributeText(unit.grammar, out);
    }
    out += u"\">";
    form::WritePayload(unit, out);
    out += kUnitClose;
  };
  write(main);
  for (const Unit* u : units)
    write(*u);
  out += kFooter;
  return out;
}

LoadedForm ReadIntermediateForm(std::u16string_view text) {
  LoadedForm form;
  size_t at = SkipLeadingBlanks(text);
  // The version is the single character right after the header start, so text that ends there is
  // rejected before that character is read.
  if (!Expect(text, at, kHeaderStart) || at >= text.size()) form::Damaged();
  const char16_t version = text[at++];
  if ((version != u'1' && version != kVersion) || !Expect(text, at, kHeaderEnd)) form::Damaged();
  for (uint32_t index = 0;; ++index) {
    // The closing tag ends the form; the line end after it may have been trimmed away.
    if (Expect(text, at, kFooter.substr(0, kFooter.size() - 2))) {
      if (SkipLeadingBlanks(text.substr(at)) != text.size() - at) form::Damaged();
      break;
    }
    // The index becomes a 16-bit unit number, so a form holds at most 65535 units (0 to 0xFFFE). A
    // 65536th unit is rejected before the cast could wrap it.
    if (index > 0xFFFE || !Expect(text, at, kUnitOpen)) form::Damaged();
    // Names and grammars are written with '"' escaped, so the first quote-and-'>' found is the end
    // of the tag.
    size_t tagEnd = text.find(u"\">", at);
    if (tagEnd == std::u16string_view::npos) form::Damaged();
    const std::u16string_view attributes = text.substr(at, tagEnd - at);
    at = tagEnd + 2;
    const auto unitIndex = static_cast<uint16_t>(index);
    Unit unit = version == kVersion ? form::ReadPayload(text, at, unitIndex)
                                    : form::ReadPayloadVersion1(text, at, unitIndex);
    if (!Expect(text, at, kUnitClose)) form::Damaged();
    // The tag can only be checked after the payload, because the name it must repeat comes from
    // the payload.
    unit.grammar = GrammarOfTag(attributes, unit.name);
    if (index == 0) {
      form.main = std::move(unit);
    } else {
      form.units.push_back(std::move(unit));
    }
  }
  return form;
}

// Only the first match counts, and it must follow a line break. The search starts at index 1, so a
// directive on the first line is never taken. Matching folds ASCII capitals only. Both line breaks
// stay, so line numbers don't move: "x\n#COMPLIE  C:\Out.f \r\n" leaves "x\n\r\n" and returns
// "c:\out.f".
std::u16string TakeCompileDirective(std::u16string& text) {
  static constexpr std::u16string_view kWord = u"#complie";
  for (size_t i = 1; i + kWord.size() <= text.size(); ++i) {
    if (text[i - 1] != '\n' && text[i - 1] != '\r') continue;
    bool same = true;
    for (size_t k = 0; k < kWord.size() && same; ++k) {
      char16_t c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
      same = c == kWord[k];
    }
    if (!same) continue;
    size_t end = i + kWord.size();
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
      ++end;
    std::u16string path = text.substr(i + kWord.size(), end - i - kWord.size());
    text.erase(i, end - i);
    size_t b = path.find_first_not_of(u" \t");
    size_t e = path.find_last_not_of(u" \t");
    path = b == std::u16string::npos ? u"" : path.substr(b, e - b + 1);
    for (char16_t& c : path) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    }
    return path;
  }
  return u"";
}

// Backslashes become '/' before the UTF-8 path is built, and an existing file is truncated. False
// means the open or the write failed.
bool SaveIntermediateForm(const std::u16string& path, const std::u16string& form) {
  std::u16string native = path;
  for (char16_t& c : native) {
    if (c == '\\') c = '/';
  }
  std::ofstream out(std::filesystem::path(U16ToUtf8(native)), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string bytes = U16ToUtf8(form);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace bv::script
