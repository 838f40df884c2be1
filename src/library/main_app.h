// The program's registry of named values and named folders: the current theme, the list of
// installed apps and the absolute folders "app" and "system" of the installation, which every
// other path of the program is built from.
#pragma once

#include <mutex>

#include "base/ustring.h"
#include "text/hash_tables.h"

namespace bv::library {

// The program's ini file below the installation folder and its one key (the theme's name, which
// the registry also keeps under the same name).
inline constexpr char16_t kProgramIni[] = u"system/data/brivet.ini";
inline constexpr char16_t kThemeKey[] = u"THEME";
// The registry's key for the "||"-joined names of the installed apps.
inline constexpr char16_t kAppListKey[] = u"applist";

class TMainApp {
 public:
  explicit TMainApp(UString iniPath);

  const UString& IniPath() const { return iniPath_; }
  // "" when absent.
  UString GetValue(UStringView key) const;
  void SetValue(UStringView key, UString value);

  // The folder's absolute path with a trailing "/", "" when it was never registered.
  UString GetDir(UStringView name) const;
  // Registers the folder (made absolute against the installation folder), creating it with its
  // missing parents.
  void SetDir(UStringView name, UStringView path);
  // The registered folder followed by the relative path, made absolute.
  UString DirPath(UStringView name, UStringView relative) const;

 private:
  UString iniPath_;
  mutable std::mutex mutex_;  // app threads and the shell read it at once
  TStringHash values_;
};

// The names of the folder's sub-folders in the order the file system lists them, "||"-joined;
// "" when the folder is missing.
UString FolderList(UStringView folder);

// The process's registry, filled on first use from the installation folder: the ini file
// system/data/brivet.ini, the folders "app" and "system", and "applist".
TMainApp& MainApp();

}  // namespace bv::library
