// savedialog, selectDir, selectFile and selectFiles on GTK's native file chooser (which uses the
// desktop portal where there is one).
#include <gtk/gtk.h>

#include <filesystem>

#include "base/utf8.h"
#include "shell/command_context.h"
#include "shell/main_frm.h"
#include "text/app_path.h"

namespace bv::shell::commands {

namespace fs = std::filesystem;

namespace {

// "Name|*.a;*.b|Name 2|*.c" pairs; "*.*" means every file.
void AddFilters(GtkFileChooser* chooser, const UString& filter) {
  // Pipe-separated parts alternate between a name and its patterns. "Text|*.txt;*.log|All|*.*"
  // gives a filter "Text" with *.txt and *.log, and a filter "All" with "*". A trailing name with
  // no patterns is dropped by the i + 1 bound.
  const std::string text = TextToUtf8(filter.empty() ? UString(u"All Files|*.*") : filter);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find('|', start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    GtkFileFilter* one = gtk_file_filter_new();
    gtk_file_filter_set_name(one, parts[i].c_str());
    size_t from = 0;
    const std::string& patterns = parts[i + 1];
    for (;;) {
      const size_t semi = patterns.find(';', from);
      // When no ';' follows, semi is npos and the count wraps to a huge value, which substr clamps
      // to the rest of the string. Empty patterns, as from ";;", are skipped.
      std::string pattern = patterns.substr(from, semi - from);
      if (pattern == "*.*") pattern = "*";
      if (!pattern.empty()) gtk_file_filter_add_pattern(one, pattern.c_str());
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    // The chooser takes over the newly created filter's floating reference, so the filter is not
    // unreferenced here.
    gtk_file_chooser_add_filter(chooser, one);
  }
}

// Runs the chooser; the chosen paths ("" each when cancelled).
std::vector<UString> Choose(TBVMainFrm& frame, GtkFileChooserAction action, const char* title,
                            const UString& folder, const UString& name, const UString& filter,
                            bool several) {
  // The native chooser is modal to the main window. gtk_native_dialog_run blocks in a nested main
  // loop until the user answers, so the page's call waits for the choice.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, GTK_WINDOW(frame.Window()), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, TextToUtf8(folder).c_str());
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    // Save dialogs ask before overwriting an existing file and start with the given file name.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, TextToUtf8(name).c_str());
  }
  // Folder selection gets no file filters.
  if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) AddFilters(chooser, filter);
  gtk_file_chooser_set_select_multiple(chooser, several);
  std::vector<UString> chosen;
  // Only an accept response yields paths. Each GTK filename string is freed after it is converted,
  // and then the list itself is freed.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* f = files; f; f = f->next) {
      chosen.push_back(Utf8ToText(static_cast<char*>(f->data)));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  g_object_unref(dialog);
  return chosen;
}

// Paths are joined with "||": ["/a", "/b"] gives "/a||/b", and an empty list gives "".
UString Joined(const std::vector<UString>& paths) {
  UString text;
  for (const UString& path : paths)
    text += (text.empty() ? u"" : u"||") + path;
  return text;
}

}  // namespace

void SaveDialog(CommandContext& c) {
  // Arguments are the start folder, the suggested file name and the filter text.
  c.result = PageValue::Text(Joined(Choose(c.frame, GTK_FILE_CHOOSER_ACTION_SAVE, "Save", c.Text(0),
                                           c.Text(1), c.Text(2), false)));
}

void SelectDir(CommandContext& c) {
  std::error_code error;
  UString folder = AppPath();
  // Argument 0 becomes the start folder only when at least two arguments are given; with one
  // argument the application path is used. The folder is then created, with errors ignored, so the
  // chooser can open in it.
  if (c.argc() >= 2)
    folder = Utf8ToText(fs::absolute(fs::path(TextToUtf8(c.Text(0))), error).string());
  fs::create_directories(fs::path(TextToUtf8(folder)), error);
  c.result = PageValue::Text(Joined(Choose(c.frame, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                           "Select Directory", folder, u"", u"", false)));
}

void SelectFile(CommandContext& c) {
  // Argument 0 is the start folder and argument 1 the filter. selectFiles differs only in allowing
  // several choices, which come back joined by "||".
  c.result = PageValue::Text(Joined(Choose(c.frame, GTK_FILE_CHOOSER_ACTION_OPEN, "Open", c.Text(0),
                                           u"", c.argc() >= 2 ? c.Text(1) : u"", false)));
}

void SelectFiles(CommandContext& c) {
  c.result = PageValue::Text(Joined(Choose(c.frame, GTK_FILE_CHOOSER_ACTION_OPEN, "Open", c.Text(0),
                                           u"", c.argc() >= 2 ? c.Text(1) : u"", true)));
}

}  // namespace bv::shell::commands
