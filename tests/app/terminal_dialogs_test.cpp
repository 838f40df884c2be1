/*
 * Drives TerminalDialogs from string streams instead of a terminal. Message must map a typed
 * answer to a button by its first letter, ignoring case and blanks. An empty line or the end of
 * input must give the button set's default. Input must give the typed text, the initial value on
 * an empty line, and nullopt once input runs out.
 */
#include "app/terminal_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace bv {
namespace {

TEST(TerminalDialogs, AnswersByInitialLetterWithDefaultsForEmptyAndEnd) {
  struct Case {
    const char* typed;
    DialogButtons buttons;
    DialogResult expected;
  } cases[] = {
      {"n\n", DialogButtons::kYesNo, kResultNo},
      {"  YES \n", DialogButtons::kYesNoCancel, kResultYes},
      {"\n", DialogButtons::kAbortRetryIgnore, kResultAbort},
      {"x\ni\n", DialogButtons::kAbortRetryIgnore, kResultIgnore},  // asked again
      {"", DialogButtons::kRetryCancel, kResultCancel},             // end of input
      {"", DialogButtons::kOk, kResultOk},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.typed);
    std::ostringstream prompts;
    TerminalDialogs dialogs(in, prompts);
    EXPECT_EQ(dialogs.Message(u"sure?", DialogKind::kWarning, c.buttons), c.expected) << c.typed;
    // rfind at position 0 only checks that the prompt output begins with the kind tag and the
    // message; whatever follows for the buttons may vary.
    EXPECT_EQ(prompts.str().rfind("[warning] sure?\n", 0), 0u) << prompts.str();
  }
}

TEST(TerminalDialogs, InputKeepsTheInitialValueOnEmptyAndCancelsAtTheEnd) {
  std::istringstream in("\xe4\xb8\xad\n\n");
  std::ostringstream prompts;
  TerminalDialogs dialogs(in, prompts);
  // All three calls read one stream in turn: the typed line, then the empty line, then the end of
  // input.
  EXPECT_EQ(dialogs.Input(u"Title", u"Name", u"d"), std::optional<std::u16string>(u"\u4e2d"));
  EXPECT_EQ(dialogs.Input(u"", u"Name", u"d"), std::optional<std::u16string>(u"d"));
  EXPECT_EQ(dialogs.Input(u"", u"Name", u"d"), std::nullopt);
  EXPECT_EQ(prompts.str().substr(0, 20), "Title\nName [d]: Name");
}

}  // namespace
}  // namespace bv
