#include "shell/commands_chrome.h"

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/main_frm.h"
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

void ChangeSkin(TBVMainFrm& frame, const std::vector<PageValue>& args, PageValue& result) {
  const UString name = args.empty() ? UString() : args[0].AsText();
  if (name.empty()) return;
  TBvTheme& theme = CurrentTheme();
  theme.LoadTheme(name);
  if (TCaption* caption = frame.Caption()) caption->Repaint();
  for (TBvWB* browser : frame.Browsers()) {
    const UString url = browser->Url();
    if (browser->Name() == u"systemweb" || url.find(u"http://") != UString::npos ||
        url.find(u"https://") != UString::npos)
      continue;
    ShowThemeBackground(*browser, AsciiLower(theme.Name()));
  }
  result = PageValue::Boolean(true);
}

// With a false argument only asks; otherwise toggles. Answers whether the window is full screen.
void FullScreen(TBVMainFrm& frame, const std::vector<PageValue>& args, PageValue& result) {
  TCaption* caption = frame.Caption();
  if (!caption) return;
  if (args.empty() || args[0].AsBoolean()) caption->SetFullScreen(!caption->FullScreen());
  result = PageValue::Boolean(caption->FullScreen());
}

}  // namespace

const std::vector<UString>& ChromeCommandNames() {
  static const std::vector<UString> names = {u"changeskin", u"fullscreen"};
  return names;
}

bool RunChromeCommand(TBVMainFrm& frame, TBvWB&, const UString& name,
                      const std::vector<PageValue>& args, PageValue& result) {
  if (EqualsAsciiNoCase(name, u"changeskin")) {
    ChangeSkin(frame, args, result);
    return true;
  }
  if (EqualsAsciiNoCase(name, u"fullscreen")) {
    FullScreen(frame, args, result);
    return true;
  }
  return false;
}

}  // namespace bv::shell
