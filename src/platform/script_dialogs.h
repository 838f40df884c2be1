// The dialogs a script asks for (alert, input). They run on the user-interface thread through
// the hand-over of ui_thread.h; what shows them is installed by the program: GTK dialogs on the
// desktop, terminal prompts in the command-line runner, scripted answers in tests. Without one
// installed every dialog gets its default answer at once.
#pragma once

#include <optional>
#include <string>

namespace bv {

enum class DialogKind { kInformation, kWarning, kError };

// The button sets and the results a message dialog can give (the numbers scripts see).
enum class DialogButtons { kOk, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel };
enum DialogResult : int {
  kResultOk = 1,
  kResultCancel = 2,
  kResultAbort = 3,
  kResultRetry = 4,
  kResultIgnore = 5,
  kResultYes = 6,
  kResultNo = 7,
};

// The answer a dialog gets when nobody is there to answer: its first button.
DialogResult DefaultResult(DialogButtons buttons);

class ScriptDialogs {
 public:
  virtual ~ScriptDialogs() = default;
  // Called on the user-interface thread; returns the pressed button's result.
  virtual DialogResult Message(const std::u16string& text, DialogKind kind,
                               DialogButtons buttons) = 0;
  // The entered text, or nothing when cancelled.
  virtual std::optional<std::u16string> Input(const std::u16string& title,
                                              const std::u16string& prompt,
                                              const std::u16string& initial) = 0;
};

// The installed dialogs, or nullptr.
ScriptDialogs* Dialogs();
void InstallDialogs(ScriptDialogs* dialogs);

// Shows a dialog on the user-interface thread and waits for the answer (defaults when no
// dialogs are installed).
DialogResult ShowMessageDialog(const std::u16string& text, DialogKind kind, DialogButtons buttons);
std::optional<std::u16string> ShowInputDialog(const std::u16string& title,
                                              const std::u16string& prompt,
                                              const std::u16string& initial);

}  // namespace bv
