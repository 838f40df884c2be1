// The dialogs scripts ask for (alert, input), shown as GTK dialogs over the main window.
#pragma once

#include "platform/script_dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace bv::shell {

class GtkScriptDialogs : public ScriptDialogs {
 public:
  explicit GtkScriptDialogs(GtkWindow* parent) : parent_(parent) {}
  DialogResult Message(const std::u16string& text, DialogKind kind, DialogButtons buttons) override;
  std::optional<std::u16string> Input(const std::u16string& title, const std::u16string& prompt,
                                      const std::u16string& initial) override;

 private:
  GtkWindow* parent_;
};

}  // namespace bv::shell
