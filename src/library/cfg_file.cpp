/*
 * Reads, edits and writes key=value configuration files. LoadCfg fills a TCfg from its path,
 * IndexOfName finds a line by name, Values and SetValues read and change the escaped text after
 * the first "=", and SaveToFile writes the lines back. CfgValue runs this whole load, optional
 * write and read under one process-wide mutex and unescapes what it returns.
 */
#include "library/cfg_file.h"

#include <mutex>

#include "base/file_io.h"
#include "library/script_path.h"
#include "text/charset.h"
#include "text/split.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

std::mutex& CfgMutex() {
  // A function-local static is created once, on first use, before any caller can lock it.
  static std::mutex m;
  return m;
}

bool StartsWithAt(UStringView text, size_t at, UStringView word) {
  // The view's substr clamps at the end, so a shorter rest compares unequal; at is never past the
  // end because i is in range.
  return text.substr(at, word.size()) == word;
}

}  // namespace

UString CfgEscape(UStringView value) {
  UString out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (c == u'\r') {
      out += u"#13";
    } else if (c == u'\n') {
      out += u"#10";
    } else if (c == u'#' &&
               (StartsWithAt(value, i + 1, u"13") || StartsWithAt(value, i + 1, u"10") ||
                StartsWithAt(value, i + 1, u"space"))) {
      // For "#13" this writes "##space" then "13", giving "##space13", which holds no "#13";
      // reading removes "#space" and gets back "#13".
      out += u"##space";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

UString CfgUnescape(UStringView value) {
  // The order matters: escapes are turned back before "#space" is removed, so a removed "#space"
  // cannot create a new "#13" that is read again.
  UString out = StringReplaceAll(value, u"#13", u"\r");
  out = StringReplaceAll(out, u"#10", u"\n");
  return StringReplaceAll(out, u"#space", u"");
}

bool TCfg::LoadFromFile(UStringView path) {
  // Lines are cleared before the read, so a failed read leaves the object empty.
  Lines.clear();
  std::string bytes;
  if (!ReadWholeFile(ResolveScriptPath(path), bytes)) return false;
  Lines = SplitLines(BytesToText(bytes, kNoCodePage));
  return true;
}

std::string TCfg::Serialize() const {
  // The UTF-8 byte-order mark comes first, then each line as UTF-8 ended by CR LF.
  std::string bytes = "\xEF\xBB\xBF";
  for (const auto& line : Lines)
    bytes += TextToUtf8(line) + "\r\n";
  return bytes;
}

bool TCfg::SaveToFile(UStringView path) const {
  return ReplaceFile(ResolveScriptPath(path), Serialize());
}

int TCfg::IndexOfName(UStringView name) const {
  for (size_t i = 0; i < Lines.size(); ++i) {
    const size_t eq = Lines[i].find(u'=');
    // Only the text before the first "=" is compared as the name.
    if (eq != UString::npos && SameText(UStringView(Lines[i]).substr(0, eq), name))
      return static_cast<int>(i);
  }
  return -1;
}

UString TCfg::Values(UStringView name) const {
  const int index = IndexOfName(name);
  if (index < 0) return {};
  return Lines[index].substr(Lines[index].find(u'=') + 1);
}

void TCfg::SetValues(UStringView name, UStringView value) {
  const int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Lines.erase(Lines.begin() + index);
    return;
  }
  // The name is stored as given; CfgValue passes it in upper case.
  UString line = UString(name) + u"=" + UString(value);
  if (index >= 0)
    Lines[index] = std::move(line);
  else
    Lines.push_back(std::move(line));
}

void LoadCfg(UStringView path, TCfg& cfg) {
  const UString file = path.empty() ? cfg.FileName : UString(path);
  cfg.Lines.clear();
  cfg.FileName = file;
  const fs::path resolved = ResolveScriptPath(file);
  std::error_code ec;
  // The folder is created even when the file does not exist yet, so a later save has somewhere to
  // go; errors are ignored.
  if (resolved.has_parent_path()) fs::create_directories(resolved.parent_path(), ec);
  cfg.LoadFromFile(file);
}

UString CfgValue(UStringView path, UStringView key, UStringView defaultValue, bool write) {
  // The lock covers the whole load, write and read, so concurrent writers to one file cannot lose
  // each other's changes.
  std::lock_guard lock(CfgMutex());
  TCfg cfg;
  LoadCfg(path, cfg);
  const UString name = UpperText(key);
  if (write) {
    cfg.SetValues(name, CfgEscape(defaultValue));
    cfg.SaveToFile(cfg.FileName);
  }
  UString result = CfgUnescape(cfg.Values(name));
  return result.empty() ? UString(defaultValue) : result;
}

}  // namespace bv::library
