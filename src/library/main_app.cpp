/*
 * Holds process-wide named values and folders behind one mutex. Folders are stored as values under
 * a "dir_" key, so GetDir and DirPath read them through the same table. MainApp builds the single
 * registry on first use, registering the app and system folders before listing the apps.
 */
#include "library/main_app.h"

#include <filesystem>

#include "library/script_path.h"
#include "text/app_path.h"
#include "text/url_resolve.h"

namespace bv::library {

namespace {

UString DirKey(UStringView name) {
  return u"dir_" + UString(name);
}

}  // namespace

TMainApp::TMainApp(UString iniPath) : iniPath_(std::move(iniPath)) {}

UString TMainApp::GetValue(UStringView key) const {
  std::lock_guard lock(mutex_);
  return values_.Items(key);
}

void TMainApp::SetValue(UStringView key, UString value) {
  std::lock_guard lock(mutex_);
  values_.SetItem(key, std::move(value));
}

UString TMainApp::GetDir(UStringView name) const {
  return GetValue(DirKey(name));
}

void TMainApp::SetDir(UStringView name, UStringView path) {
  // The appended "/" gives each registered folder a trailing separator, so DirPath can join a
  // relative name onto it.
  const UString folder = ExpandFileName(UString(path) + u"/", AppPath());
  std::error_code ec;
  std::filesystem::create_directories(ResolveScriptPath(folder), ec);
  SetValue(DirKey(name), folder);
}

UString TMainApp::DirPath(UStringView name, UStringView relative) const {
  return ExpandFileName(relative, GetDir(name));
}

UString FolderList(UStringView folder) {
  UString list;
  std::error_code ec;
  // A missing folder or a listing error ends the loop, keeping the names gathered so far.
  for (std::filesystem::directory_iterator it(ResolveScriptPath(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    if (!list.empty()) list += u"||";
    list += Utf8ToText(it->path().filename().string());
  }
  return list;
}

TMainApp& MainApp() {
  static TMainApp app(ExpandPath(kProgramIni));
  // A static set from a lambda runs the filling once, after the registry exists, even when several
  // threads call at once.
  static const bool filled = [] {
    app.SetDir(u"app", u"app");
    app.SetDir(u"system", u"system");
    app.SetValue(kAppListKey, FolderList(app.GetDir(u"app")));
    return true;
  }();
  (void)filled;
  return app;
}

}  // namespace bv::library
