/*
 * Tests the script functions alert and input: with dialogs installed through InstallDialogs each
 * call reaches ScriptedDialogs, which answers from queued results and records the text, kind,
 * buttons and whether it ran on the UI thread; without dialogs each call returns a default answer
 * at once.
 */
#include "script/dialog_functions.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/script_dialogs.h"
#include "run_harness.h"

namespace bv {
namespace {

using testing::RunJs;
using Lines = std::vector<UString>;

// Answers dialogs from a list, and records what was asked and on which thread.
class ScriptedDialogs : public ScriptDialogs {
 public:
  DialogResult Message(const std::u16string& text, DialogKind kind,
                       DialogButtons buttons) override {
    asked.push_back(text);
    kinds.push_back(kind);
    buttonSets.push_back(buttons);
    onUiThread = onUiThread && Ui().IsCurrentThread();
    // Each call consumes one queued answer, so the queues must hold as many answers as the script
    // asks for.
    const DialogResult r = results.front();
    results.pop_front();
    return r;
  }
  std::optional<std::u16string> Input(const std::u16string& title, const std::u16string& prompt,
                                      const std::u16string& initial) override {
    asked.push_back(title + u"/" + prompt + u"/" + initial);
    onUiThread = onUiThread && Ui().IsCurrentThread();
    auto r = inputs.front();
    inputs.pop_front();
    return r;
  }

  std::deque<DialogResult> results;
  std::deque<std::optional<std::u16string>> inputs;
  std::vector<std::u16string> asked;
  std::vector<DialogKind> kinds;
  std::vector<DialogButtons> buttonSets;
  bool onUiThread = true;
};

TEST(DialogFunctions, AnswersComeFromTheInstalledDialogs) {
  ScriptedDialogs dialogs;
  dialogs.results = {kResultNo, kResultOk};
  dialogs.inputs = {u"typed", std::nullopt};
  InstallDialogs(&dialogs);
  // kResultNo equals MRNo, printing True; alert(null, 'x', 99) shows an empty text as information
  // with OK and returns kResultOk, printed 1; the second input gets nullopt, printed False, and
  // was asked with an empty initial text.
  auto run = RunJs(
      uR"(
    echo(alert('sure?', MTWarning, MBYesNo) == MRNo);
    echo(alert(null, 'x', 99));
    echo(input('T', 'P', 'd') + '|' + input('T2', 'P2'));
  )");
  // Uninstalling here leaves no later test reaching this stack object.
  InstallDialogs(nullptr);
  EXPECT_TRUE(run.errors.empty()) << TextToUtf8(run.errors.empty() ? u"" : run.errors[0]);
  EXPECT_EQ(run.output, (Lines{u"True", u"1", u"typed|False"}));
  EXPECT_EQ(dialogs.asked, (std::vector<std::u16string>{u"sure?", u"", u"T/P/d", u"T2/P2/"}));
  EXPECT_EQ(dialogs.kinds,
            (std::vector<DialogKind>{DialogKind::kWarning, DialogKind::kInformation}));
  EXPECT_EQ(dialogs.buttonSets,
            (std::vector<DialogButtons>{DialogButtons::kYesNo, DialogButtons::kOk}));
  EXPECT_TRUE(dialogs.onUiThread);
}

TEST(DialogFunctions, WithoutDialogsTheDefaultAnswerComesAtOnce) {
  auto run = RunJs(
      uR"(
    echo(alert('a', MTError, MBYesNoCancel) + '|' + alert('b', 0, MBAbortRetryIgnore) + '|' +
         alert('c', 0, MBRetryCancel) + '|' + alert('d', 0, MBOkCancel) + '|' +
         input('t', 'p', 'given'));
    echo(MTInformation + MRCancel + MRRetry + MRIgnore + MROK);
  )");
  // The defaults are 6, 3, 4 and 1 for the four button sets, input returns its initial text, and
  // the five constants sum to 15.
  EXPECT_EQ(run.output, (Lines{u"6|3|4|1|given", u"15"}));
}

}  // namespace
}  // namespace bv
