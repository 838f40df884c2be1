// readfile, save, cfg, load, getDirs, openDirectory and test: files of the machine for our own
// bv: pages (the bridge answers no other page).
#include <gio/gio.h>

#include <filesystem>

#include "base/file_io.h"
#include "base/utf8.h"
#include "browser/bv_web.h"
#include "browser/file_text.h"
#include "browser/jscript_array.h"
#include "library/cfg_file.h"
#include "library/script_path.h"
#include "platform/script_dialogs.h"
#include "shell/command_context.h"
#include "text/app_path.h"
#include "text/charset.h"
#include "text/codepage.h"

namespace bv::shell::commands {

namespace fs = std::filesystem;

namespace {

fs::path LocalPath(const UString& path) {
  return fs::path(TextToUtf8(path));
}

std::string Utf16LeWithMark(UStringView text) {
  // The text is written as UTF-16LE after the FF FE mark, each unit low byte first, so "A" becomes
  // FF FE 41 00. Surrogate pairs pass through as their two units.
  std::string out = "\xFF\xFE";
  for (char16_t ch : text) {
    out.push_back(static_cast<char>(ch & 0xFF));
    out.push_back(static_cast<char>(ch >> 8));
  }
  return out;
}

bool ContainsNoCase(UStringView text, UStringView part) {
  // Only ASCII A–Z are lowered, so `part` must already be lower case to match.
  UString lower(text);
  for (char16_t& ch : lower)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
  return lower.find(part) != UString::npos;
}

std::string Json(const UString& text) {
  // Gives the JSON-quoted form of the text, so it can be placed into generated script as a string
  // literal.
  return PageValue::Text(text).ToJson();
}

}  // namespace

void ReadFileText(CommandContext& c) {
  if (c.argc() == 0) return;
  std::string bytes;
  // A missing or unreadable file leaves the result undefined.
  if (!ReadWholeFile(LocalPath(c.Text(0)), bytes)) return;
  if (c.argc() == 1) {
    c.result = PageValue::Text(DecodeFileText(bytes).text);
    return;
  }
  const UString charset = c.Text(1);
  // With a charset argument, any name containing "16" or "unicode", in any case, reads the bytes
  // as UTF-16LE. Other names go through SniffEncoding. With one argument, DecodeFileText works out
  // the encoding from the bytes.
  const int codePage = ContainsNoCase(charset, u"16") || ContainsNoCase(charset, u"unicode")
                           ? kCodePageUtf16Le
                           : SniffEncoding(u"", charset);
  c.result = PageValue::Text(BytesToText(bytes, codePage));
}

// A failed write answers false (the page sees no exception from the bridge).
void Save(CommandContext& c) {
  if (c.argc() < 2) return;
  const UString name = c.Text(0);
  // A name without ':' is resolved under the application path. A name with ':' is used as a path
  // as it stands.
  const fs::path path =
      name.find(u':') == UString::npos ? library::ResolveUnderAppPath(name) : LocalPath(name);
  const bool append = c.argc() >= 3 && c.args[2].AsBoolean();
  // Encoding 1 writes ANSI code page text, 2 writes UTF-16LE with a mark, and any other value or
  // no argument writes UTF-8.
  const int64_t encoding = c.argc() >= 4 ? c.args[3].AsInteger(0) : 0;
  const UString text = c.Text(1);
  std::string bytes = encoding == 1   ? TextToAnsi(text)
                      : encoding == 2 ? Utf16LeWithMark(text)
                                      : TextToUtf8(text);
  std::error_code error;
  // Missing parent folders are created first, with errors ignored. A write that then fails still
  // answers false.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  bool ok;
  if (append) {
    if (encoding == 2 && fs::exists(path, error)) bytes.erase(0, 2);  // one mark, at the start
    ok = AppendToFile(path, bytes);
  } else {
    ok = ReplaceFile(path, bytes);
  }
  c.result = PageValue::Boolean(ok);
}

void Cfg(CommandContext& c) {
  if (c.argc() < 3) return;
  const bool write = c.argc() >= 4 && c.args[3].AsBoolean();
  // A true fourth argument makes CfgValue write. The answer is the text CfgValue returns.
  c.result = PageValue::Text(library::CfgValue(c.Text(0), c.Text(1), c.Text(2), write));
}

// Files of the installation put into the calling page. The page's own function may refuse a
// script or style sheet by answering false; it all runs in the page once this call has returned.
void Load(CommandContext& c) {
  if (c.argc() == 0) return;
  // Backslashes become slashes and one leading slash is dropped, so "\js\a.js" is appended to
  // AppPath() as "js/a.js".
  UString file = c.Text(0);
  for (char16_t& ch : file)
    if (ch == u'\\') ch = u'/';
  const UString full = AppPath() + (file.starts_with(u'/') ? file.substr(1) : file);
  // The kind is found by substring, ignoring case, checked in the order html, script, style. So
  // "page.htm.js" counts as HTML.
  const bool html = ContainsNoCase(file, u".htm");
  const bool script = !html && ContainsNoCase(file, u".js");
  const bool style = !html && !script && ContainsNoCase(file, u".css");
  std::string bytes;
  if (!ReadWholeFile(LocalPath(full), bytes)) {
    // A true third argument keeps the not-found dialog from showing.
    if (!(c.argc() >= 3 && c.args[2].AsBoolean()))
      ShowMessageDialog(c.Text(0) + u":Not Found In System(" + full + u")", DialogKind::kError,
                        DialogButtons::kOk);
    return;
  }
  const UString text = DecodeFileText(bytes).text;
  const bool hasTarget = c.argc() >= 2 && !c.args[1].IsNull() && !c.args[1].IsUndefined();
  const UString target = hasTarget ? c.Text(1) : UString();
  // The page function receives the text, the full path, and then the kind, in that order.
  const std::string args = Json(text) + ", " + Json(full) + ", ";
  std::string body = "var target = " + Json(target) + ", text = " + Json(text) +
                     ", f = target && window[target];\n";
  if (script || style) {
    body += "if (typeof f === 'function' && f(" + args + (script ? "'js'" : "'css'") +
            ") === false) return;\n";
    // Indirect eval runs the script in global scope, so its top-level declarations become globals
    // of the page.
    body += script ? "(0, eval)(text);\n"
                   : "var s = document.createElement('style'); s.textContent = text;"
                     " (document.head || document.documentElement).appendChild(s);\n";
  } else if (html && hasTarget) {
    // For HTML, the target names an element whose inner HTML is replaced. Only when no element has
    // that id does the function of that name get the text.
    body +=
        "var e = document.getElementById(target);\n"
        "if (e) e.innerHTML = text; else if (typeof f === 'function') f(" +
        args + "'htm');\n";
  } else {
    return;  // HTML without a target, or a kind of file a page cannot take
  }
  // The script is started in the calling page without waiting for any result.
  c.sender.RunJavaScript(Utf8ToText(body), nullptr);
}

void GetDirs(CommandContext& c) {
  if (c.argc() == 0) return;
  UString names;
  std::error_code error;
  // Only the names of subfolders are joined with "||". Any error while listing, such as a missing
  // folder, answers "".
  for (fs::directory_iterator it(LocalPath(c.Text(0)), error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_directory(error)) continue;
    if (!names.empty()) names += u"||";
    names += Utf8ToText(it->path().filename().string());
  }
  c.result = PageValue::Text(error ? UString() : names);
}

void OpenDirectory(CommandContext& c) {
  if (c.argc() == 0) return;
  std::error_code error;
  const fs::path folder = fs::absolute(LocalPath(c.Text(0)), error);
  // The folder is made absolute and opened through its file URI with the desktop's default
  // handler. A failure is not reported, and the result stays undefined.
  GFile* file = g_file_new_for_path(folder.c_str());
  char* uri = g_file_get_uri(file);
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
  g_object_unref(file);
}

void Test(CommandContext& c) {
  // The argument must be an object. Its "url" property is shown in an information dialog.
  if (c.argc() == 0 || !TJScriptArray::IsJScriptArray(c.args[0])) return;
  const TJScriptArray object(c.args[0]);
  ShowMessageDialog(object.ReadProperty(u"url").AsText(), DialogKind::kInformation,
                    DialogButtons::kOk);
}

}  // namespace bv::shell::commands
