/*
 * Registers the script functions alert and input. Each turns its arguments into a dialog kind, a
 * button set and texts, then shows the dialog through ShowMessageDialog or ShowInputDialog on the
 * user-interface thread.
 */
#include "script/dialog_functions.h"

#include "engine/convert.h"
#include "platform/script_dialogs.h"
#include "script/call_args.h"
#include "script/runner.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

// Swallows any conversion error, so a bad argument shows an empty text instead of raising a script
// error.
UString TextOrEmpty(const Value& v) {
  try {
    return script::ToText(v);
  } catch (...) {
    return UString();
  }
}

int32_t IntOrZero(const Value& v) {
  try {
    return script::ToInt32(v);
  } catch (...) {
    return 0;
  }
}

// 1 selects error and 2 warning; 0 and every other number select information.
DialogKind KindOf(int32_t tp) {
  if (tp == 1) return DialogKind::kError;
  if (tp == 2) return DialogKind::kWarning;
  return DialogKind::kInformation;
}

// Numbers 1 to 5 pick the sets in DialogButtons order after kOk; anything else, such as 0 or 9,
// gives a plain OK button.
DialogButtons ButtonsOf(int32_t mb) {
  switch (mb) {
    case 1:
      return DialogButtons::kOkCancel;
    case 2:
      return DialogButtons::kAbortRetryIgnore;
    case 3:
      return DialogButtons::kYesNoCancel;
    case 4:
      return DialogButtons::kYesNo;
    case 5:
      return DialogButtons::kRetryCancel;
    default:
      return DialogButtons::kOk;
  }
}

Value Alert(HostCall& call, TDoScript&) {
  const UString text = TextOrEmpty(call.Arg(0));
  const DialogResult result =
      ShowMessageDialog(text, KindOf(IntOrZero(call.Arg(1))), ButtonsOf(IntOrZero(call.Arg(2))));
  // The script sees the result number, for example 7 when No is pressed in a Yes/No set.
  return Value(static_cast<int32_t>(result));
}

Value Input(HostCall& call, TDoScript&) {
  const std::optional<UString> answer =
      ShowInputDialog(TextOrEmpty(call.Arg(0)), TextOrEmpty(call.Arg(1)), TextOrEmpty(call.Arg(2)));
  // Cancel gives false rather than an empty text, so a script can tell it apart from an empty
  // answer.
  return answer ? Value(*answer) : Value(false);
}

constexpr script::FunctionRow<TDoScript> kRows[] = {
    {u"function  alert(const msg:variant;tp:integer=0;mb:integer=0):integer;", Alert,
     "Shows a message dialog (`tp`: 0 information, 1 error, 2 warning; `mb`: the button set); the "
     "button pressed."},
    {u"function  input(const title,text:variant;default:variant=''):variant;", Input,
     "Asks for a line of text in a dialog; the answer, or false when cancelled."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoScript>> kDialogFunctions = kRows;

void RegisterDialogFunctions(TDoScript& runner, script::Interpreter& script) {
  script.AddFunctions(kDialogFunctions, runner);
}

}  // namespace bv
