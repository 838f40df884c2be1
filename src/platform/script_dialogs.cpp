/*
 * Routes script alert and input requests to whichever ScriptDialogs is installed, running them on
 * the user-interface thread through Ui().RunSync and waiting there for the answer. Each request
 * starts from a default answer and keeps it when no dialogs are installed at the moment the task
 * runs.
 */
#include "platform/script_dialogs.h"

#include <atomic>

#include "platform/ui_thread.h"

namespace bv {

namespace {

std::atomic<ScriptDialogs*> g_dialogs{nullptr};

}  // namespace

// The first button of each set: kYesNoCancel gives kResultYes (6), while kOk and kOkCancel fall
// through to kResultOk.
DialogResult DefaultResult(DialogButtons buttons) {
  switch (buttons) {
    case DialogButtons::kAbortRetryIgnore:
      return kResultAbort;
    case DialogButtons::kYesNoCancel:
    case DialogButtons::kYesNo:
      return kResultYes;
    case DialogButtons::kRetryCancel:
      return kResultRetry;
    default:
      return kResultOk;
  }
}

ScriptDialogs* Dialogs() {
  return g_dialogs.load();
}

void InstallDialogs(ScriptDialogs* dialogs) {
  g_dialogs.store(dialogs);
}

DialogResult ShowMessageDialog(const std::u16string& text, DialogKind kind, DialogButtons buttons) {
  DialogResult result = DefaultResult(buttons);
  Ui().RunSync([&] {
    if (ScriptDialogs* dialogs = Dialogs()) result = dialogs->Message(text, kind, buttons);
  });
  return result;
}

std::optional<std::u16string> ShowInputDialog(const std::u16string& title,
                                              const std::u16string& prompt,
                                              const std::u16string& initial) {
  // Without dialogs the initial text comes back as if it had been accepted, not as a cancel.
  std::optional<std::u16string> result = initial;
  Ui().RunSync([&] {
    if (ScriptDialogs* dialogs = Dialogs()) result = dialogs->Input(title, prompt, initial);
  });
  return result;
}

}  // namespace bv
