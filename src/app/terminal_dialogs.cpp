/*
 * Answers script dialogs with line prompts: Message prints the dialog's kind and text, then a
 * choice line for its button set, and reads lines from in_ until one matches a button; Input
 * prints a prompt and reads one line. Both write to prompts_ and flush before reading, so the
 * prompt shows before input is awaited.
 */
#include "app/terminal_dialogs.h"

#include <cctype>
#include <string>
#include <vector>

#include "text/ustring.h"

namespace bv {

namespace {

struct Button {
  const char* label;  // its first letter answers for it
  DialogResult result;
};

// The first entry is each set's default; a set not listed falls back to OK alone.
std::vector<Button> ButtonsOf(DialogButtons set) {
  switch (set) {
    case DialogButtons::kOkCancel:
      return {{"OK", kResultOk}, {"Cancel", kResultCancel}};
    case DialogButtons::kAbortRetryIgnore:
      return {{"Abort", kResultAbort}, {"Retry", kResultRetry}, {"Ignore", kResultIgnore}};
    case DialogButtons::kYesNoCancel:
      return {{"Yes", kResultYes}, {"No", kResultNo}, {"Cancel", kResultCancel}};
    case DialogButtons::kYesNo:
      return {{"Yes", kResultYes}, {"No", kResultNo}};
    case DialogButtons::kRetryCancel:
      return {{"Retry", kResultRetry}, {"Cancel", kResultCancel}};
    default:
      return {{"OK", kResultOk}};
  }
}

const char* KindLabel(DialogKind kind) {
  switch (kind) {
    case DialogKind::kError:
      return "error";
    case DialogKind::kWarning:
      return "warning";
    default:
      return "information";
  }
}

std::string TrimLine(std::string line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
    line.pop_back();
  size_t first = 0;
  while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first])))
    ++first;
  return line.substr(first);
}

}  // namespace

DialogResult TerminalDialogs::Message(const std::u16string& text, DialogKind kind,
                                      DialogButtons set) {
  const std::vector<Button> buttons = ButtonsOf(set);
  prompts_ << "[" << KindLabel(kind) << "] " << TextToUtf8(text) << "\n";
  for (;;) {
    for (size_t i = 0; i < buttons.size(); ++i)
      prompts_ << (i ? "/" : "") << "(" << buttons[i].label[0] << ")" << (buttons[i].label + 1);
    prompts_ << " [" << buttons[0].label << "]: " << std::flush;
    std::string line;
    if (!std::getline(in_, line)) {
      prompts_ << "\n";
      // With no Cancel button, the end of input takes the first button, as an empty answer does.
      for (const Button& b : buttons)
        if (b.result == kResultCancel) return kResultCancel;
      return buttons[0].result;
    }
    line = TrimLine(line);
    if (line.empty()) return buttons[0].result;
    // Only the first character counts, ignoring case: "y", "Yes" and "yep" all give Yes; a line
    // matching no button prompts again.
    const int answer = std::tolower(static_cast<unsigned char>(line[0]));
    for (const Button& b : buttons)
      if (std::tolower(static_cast<unsigned char>(b.label[0])) == answer) return b.result;
  }
}

std::optional<std::u16string> TerminalDialogs::Input(const std::u16string& title,
                                                     const std::u16string& prompt,
                                                     const std::u16string& initial) {
  if (!title.empty()) prompts_ << TextToUtf8(title) << "\n";
  prompts_ << TextToUtf8(prompt);
  if (!initial.empty()) prompts_ << " [" << TextToUtf8(initial) << "]";
  prompts_ << ": " << std::flush;
  std::string line;
  if (!std::getline(in_, line)) {
    prompts_ << "\n";
    return std::nullopt;
  }
  // Only a trailing "\r" from CRLF input is dropped; unlike Message, other blanks are kept in the
  // answer.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return initial;
  return Utf8ToText(line);
}

}  // namespace bv
