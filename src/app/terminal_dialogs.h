// Script dialogs as prompts on a terminal, for the command-line runner. Only used when standard
// input is a terminal; otherwise nobody answers and every dialog takes its default.
#pragma once

#include <istream>
#include <ostream>

#include "platform/script_dialogs.h"

namespace bv {

class TerminalDialogs : public ScriptDialogs {
 public:
  TerminalDialogs(std::istream& in, std::ostream& prompts) : in_(in), prompts_(prompts) {}

  // An empty answer takes the first button; the end of input takes Cancel where there is one.
  DialogResult Message(const std::u16string& text, DialogKind kind, DialogButtons buttons) override;
  // An empty answer keeps the initial value; the end of input cancels.
  std::optional<std::u16string> Input(const std::u16string& title, const std::u16string& prompt,
                                      const std::u16string& initial) override;

 private:
  std::istream& in_;
  std::ostream& prompts_;
};

}  // namespace bv
