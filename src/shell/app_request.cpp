/*
 * Turns an app target and a layout name into the app name and a layout file path, checking the app
 * folder before the system one.
 */
#include "shell/app_request.h"

#include <filesystem>

#include "base/utf8.h"
#include "library/main_app.h"

namespace bv::shell {

AppRequest ReadAppRequest(UStringView target, UStringView layout) {
  const size_t slash = target.find(u'/');
  const UString folder(target.substr(0, slash));
  AppRequest request;
  // Without a slash both folder and name are the whole target: "mail" gives folder "mail" and name
  // "mail".
  request.name = UString(slash == UStringView::npos ? target : target.substr(slash + 1));
  const library::TMainApp& registry = library::MainApp();
  if (layout.empty()) {
    request.layoutFile = registry.DirPath(u"app", folder + u"/layout/default.cfg");
    return request;
  }
  const UString file = u"layout/" + UString(layout) + u".cfg";
  request.layoutFile = registry.DirPath(u"app", folder + u"/" + file);
  std::error_code error;
  if (!std::filesystem::is_regular_file(TextToUtf8(request.layoutFile), error))
    request.layoutFile = registry.DirPath(u"system", file);
  return request;
}

}  // namespace bv::shell
