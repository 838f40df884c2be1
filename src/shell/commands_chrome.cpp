#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/app_processes.h"
#include "shell/command_context.h"
#include "shell/main_frm.h"
#include "shell/page_callbacks.h"
#include "shell/theme.h"

namespace bv::shell {

namespace {

// Local pages take the new background at once; one without a body yet shows it when loaded again.
void ShowThemeBackground(TBvWB& browser, const UString& themeName) {
  browser.RunJavaScript(
      u"if (!document.body) { location.reload(); return false; }"
      u"document.body.style.backgroundImage = 'url(\"bv:/__BACKGROUND__?" +
          themeName + u"\")'; return true;",
      nullptr);
}

}  // namespace

namespace commands {

// changeskin(name): the relayed call carries a second argument, so that it goes no further.
void ChangeSkin(CommandContext& c) {
  const UString name = c.Text(0);
  if (name.empty()) return;
  c.result = PageValue::Boolean(false);
  TBvTheme& theme = CurrentTheme();
  theme.LoadTheme(name);
  if (TCaption* caption = c.frame.Caption()) caption->Repaint();
  CallEventHandler(c.frame, u"onDoSkinChange", {name});
  for (TBvWB* browser : c.frame.Browsers().Browsers()) {
    const UString url = browser->Url();
    if (browser->Name() == u"systemweb" || url.find(u"http://") != UString::npos ||
        url.find(u"https://") != UString::npos)
      continue;
    ShowThemeBackground(*browser, AsciiLower(theme.Name()));
  }
  // A missing theme fell back to the default one: the other apps keep theirs.
  if (c.argc() == 1 && EqualsAsciiNoCase(theme.Name(), name))
    if (AppProcesses* processes = c.frame.Processes()) processes->RelaySkinChange(name);
  c.result = PageValue::Boolean(true);
}

// With a false argument only asks; otherwise toggles. Answers whether the window is full screen.
void FullScreen(CommandContext& c) {
  TCaption* caption = c.frame.Caption();
  if (!caption) return;
  if (!c.Has(0) || c.args[0].AsBoolean()) caption->SetFullScreen(!caption->FullScreen());
  c.result = PageValue::Boolean(caption->FullScreen());
}

}  // namespace commands

}  // namespace bv::shell
