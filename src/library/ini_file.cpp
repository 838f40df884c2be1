/*
 * Reads an ini file's bytes into a list of text lines, answers and changes key lookups on those
 * lines, and writes the lines back in the encoding they came in. Parse chooses the encoding from a
 * byte-order mark or from the bytes themselves and splits the text into lines_. Get and Set both
 * find the first section header of that name, then the first key of that name before the next
 * header. Serialize joins lines_ and encodes them by encoding_, so lines that were not set come
 * back with the same text.
 */
#include "library/ini_file.h"

#include "text/charset.h"
#include "text/codepage.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// Only spaces and tabs count as blanks; any other character, a carriage return included, stays.
UStringView Trim(UStringView s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The name of a "[name]" line, or nothing when the line is no section header.
std::optional<UStringView> SectionName(UStringView line) {
  UStringView t = Trim(line);
  if (t.empty() || t.front() != u'[') return std::nullopt;
  t.remove_prefix(1);
  const size_t close = t.find(u']');
  // A header without "]" still names a section: "[ Main" gives "Main". Any text after "]" is
  // ignored.
  return Trim(close == UStringView::npos ? t : t.substr(0, close));
}

// Key and value of a "key=value" line; comment lines and lines without "=" have none.
bool SplitKeyLine(UStringView line, UStringView& key, UStringView& value) {
  const UStringView t = Trim(line);
  // Only a leading ';' marks a comment, so "k=a;b" keeps "a;b" as its value.
  if (t.empty() || t.front() == u';') return false;
  // The split is at the first '=', so "a = b = c" gives key "a" and value "b = c".
  const size_t eq = t.find(u'=');
  if (eq == UStringView::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

bool HasHighBytes(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  UString text;
  // The mark bytes are dropped from the decoded text; Serialize writes them again from encoding_.
  if (bytes.starts_with(kUtf16LeMark)) {
    ini.encoding_ = Encoding::kUtf16Le;
    text = DecodeCodePage(bytes.substr(2), kCodePageUtf16Le);
  } else if (bytes.starts_with(kUtf8Mark)) {
    ini.encoding_ = Encoding::kUtf8Mark;
    text = Utf8ToText(bytes.substr(3));
  } else if (HasHighBytes(bytes) && IsValidUtf8(bytes)) {
    // Plain ASCII stays a file of the system code page, as a new file is.
    ini.encoding_ = Encoding::kUtf8;
    text = Utf8ToText(bytes);
  } else {
    text = AnsiToText(bytes);
  }
  ini.lines_ = SplitLines(text);
  return ini;
}

std::string IniFile::Serialize() const {
  UString text;
  for (const UString& line : lines_) {
    text += line;
    // Every line, the last one included, ends in CRLF, whatever line endings the file had.
    text += u"\r\n";
  }
  switch (encoding_) {
    case Encoding::kUtf16Le: {
      std::string out(kUtf16LeMark);
      out += EncodeCodePage(text, kCodePageUtf16Le);
      return out;
    }
    case Encoding::kUtf8Mark:
      return std::string(kUtf8Mark) + TextToUtf8(text);
    case Encoding::kUtf8:
      return TextToUtf8(text);
    case Encoding::kAnsi:
      break;
  }
  // kAnsi leaves the switch and falls through to the system code page here.
  return TextToAnsi(text);
}

size_t IniFile::FindSection(UStringView section) const {
  const UStringView wanted = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i]);
    if (name && SameText(*name, wanted)) return i;
  }
  return UString::npos;
}

size_t IniFile::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && !SectionName(lines_[i]))
    ++i;
  // For the last section this is lines_.size().
  return i;
}

size_t IniFile::FindKey(size_t header, UStringView key) const {
  const UStringView wanted = Trim(key);
  const size_t end = SectionEnd(header);
  // The search starts after a header, so keys above the first header are never found.
  for (size_t i = header + 1; i < end; ++i) {
    UStringView k, v;
    if (SplitKeyLine(lines_[i], k, v) && SameText(k, wanted)) return i;
  }
  return UString::npos;
}

std::optional<UString> IniFile::Get(UStringView section, UStringView key) const {
  const size_t header = FindSection(section);
  if (header == UString::npos) return std::nullopt;
  const size_t line = FindKey(header, key);
  if (line == UString::npos) return std::nullopt;
  UStringView k, v;
  SplitKeyLine(lines_[line], k, v);
  // Quotes are stripped only as a matching pair: 'x' gives x, while "x' or a lone quote stays as
  // written.
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return UString(v);
}

void IniFile::Set(UStringView section, UStringView key, UStringView value) {
  // The key is trimmed, but the value is written exactly as given.
  const UString line = UString(Trim(key)) + u"=" + UString(value);
  size_t header = FindSection(section);
  if (header == UString::npos) {
    // A missing section is appended at the end of the file together with its key, with no blank
    // line before it.
    lines_.push_back(u"[" + UString(Trim(section)) + u"]");
    lines_.push_back(line);
    return;
  }
  const size_t existing = FindKey(header, key);
  if (existing != UString::npos) {
    lines_[existing] = line;
    return;
  }
  // After the section's last non-blank line, before the blank lines that part it from the next.
  size_t at = SectionEnd(header);
  // Example: header at 3, "a=1" at 4, blank at 5, next header at 6. SectionEnd gives 6, the loop
  // steps back over the blank to 5, and the new key lands right after "a=1".
  while (at > header + 1 && Trim(lines_[at - 1]).empty())
    --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

}  // namespace bv::library
