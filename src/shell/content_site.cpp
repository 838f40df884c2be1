/*
 * Answers a bv: page address by handing PageContent a site of two search folders (installation and
 * system), the current theme's values and a logger to stderr.
 */
#include "shell/content_site.h"

#include <cstdio>

#include "browser/page_content.h"
#include "library/main_app.h"
#include "shell/theme.h"
#include "text/app_path.h"

namespace bv::shell {

void BvPageContent(const UString& url, std::string& content) {
  ContentSite site;
  site.folders = {AppPath(), library::MainApp().GetDir(u"system")};
  site.theme = CurrentThemeValues();
  site.log = [](UStringView line) {
    std::fprintf(stderr, "nshandler: %s\n", TextToUtf8(line).c_str());
  };
  content = PageContent(url, site);
}

}  // namespace bv::shell
