#include "shell/content_site.h"

#include <cstdio>

#include "browser/page_content.h"
#include "library/main_app.h"
#include "text/app_path.h"

namespace bv::shell {

namespace {

// The theme's name until the theme itself (skin.ini, background) is loaded by the shell.
ThemeValues CurrentTheme() {
  ThemeValues theme;
  theme.name = library::MainApp().GetValue(library::kThemeKey);
  if (theme.name.empty()) theme.name = u"default";
  return theme;
}

}  // namespace

void BvPageContent(const UString& url, std::string& content) {
  ContentSite site;
  site.folders = {AppPath(), library::MainApp().GetDir(u"system")};
  site.theme = CurrentTheme();
  site.log = [](UStringView line) {
    std::fprintf(stderr, "nshandler: %s\n", TextToUtf8(line).c_str());
  };
  content = PageContent(url, site);
}

}  // namespace bv::shell
