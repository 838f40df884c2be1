/*
 * Puts the ScriptDialogs interface on GTK. Each call builds a modal dialog over the parent window,
 * runs it with gtk_dialog_run and destroys it before returning. Message lays out its buttons from
 * a fixed table for each button set and maps the response back to a DialogResult. Input adds a
 * label and a text entry, and answers the entry's text only on OK.
 */
#include "shell/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "base/ustring.h"

namespace bv::shell {

namespace {

// Order matters: Message makes the first pair the default button and falls back to the last pair
// when the dialog is closed.
std::vector<std::pair<const char*, DialogResult>> ButtonsOf(DialogButtons buttons) {
  switch (buttons) {
    case DialogButtons::kOk:
      return {{"_OK", kResultOk}};
    case DialogButtons::kOkCancel:
      return {{"_OK", kResultOk}, {"_Cancel", kResultCancel}};
    case DialogButtons::kAbortRetryIgnore:
      return {{"_Abort", kResultAbort}, {"_Retry", kResultRetry}, {"_Ignore", kResultIgnore}};
    case DialogButtons::kYesNoCancel:
      return {{"_Yes", kResultYes}, {"_No", kResultNo}, {"_Cancel", kResultCancel}};
    case DialogButtons::kYesNo:
      return {{"_Yes", kResultYes}, {"_No", kResultNo}};
    case DialogButtons::kRetryCancel:
      return {{"_Retry", kResultRetry}, {"_Cancel", kResultCancel}};
  }
  // Reached only for a value outside the listed enumerators, which then gets a single OK button.
  return {{"_OK", kResultOk}};
}

GtkMessageType MessageTypeOf(DialogKind kind) {
  switch (kind) {
    case DialogKind::kWarning:
      return GTK_MESSAGE_WARNING;
    case DialogKind::kError:
      return GTK_MESSAGE_ERROR;
    case DialogKind::kInformation:
      break;
  }
  return GTK_MESSAGE_INFO;
}

}  // namespace

DialogResult GtkScriptDialogs::Message(const std::u16string& text, DialogKind kind,
                                       DialogButtons buttons) {
  GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, MessageTypeOf(kind),
                                             GTK_BUTTONS_NONE, "%s", TextToUtf8(text).c_str());
  const auto choices = ButtonsOf(buttons);
  for (const auto& [label, result] : choices)
    gtk_dialog_add_button(GTK_DIALOG(dialog), label, result);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), choices.front().second);
  // Blocks in a nested main loop until a button is pressed or the dialog is closed, which GTK
  // reports as a negative response.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the dialog counts as its last button (Cancel or No), or OK when it has only one.
  return response > 0 ? static_cast<DialogResult>(response) : choices.back().second;
}

std::optional<std::u16string> GtkScriptDialogs::Input(const std::u16string& title,
                                                      const std::u16string& prompt,
                                                      const std::u16string& initial) {
  GtkWidget* dialog =
      gtk_dialog_new_with_buttons(TextToUtf8(title).c_str(), parent_, GTK_DIALOG_MODAL, "_OK",
                                  GTK_RESPONSE_OK, "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget* label = gtk_label_new(TextToUtf8(prompt).c_str());
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), TextToUtf8(initial).c_str());
  // Enter in the entry triggers the default response, so typing and pressing Enter counts as OK.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 6);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 6);
  // Only the content area is shown here, because gtk_dialog_run shows the dialog itself.
  gtk_widget_show_all(area);
  std::optional<std::u16string> answer;
  // Cancel or closing leaves nullopt, which differs from an empty text that was confirmed.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK)
    answer = Utf8ToText(gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_widget_destroy(dialog);
  return answer;
}

}  // namespace bv::shell
