// TDoThread: the runner of an installed app's scripts. It knows the app it belongs to, finds its
// script in the app's source folders (then the system's), keeps the app's HTTP cache in the app's
// data folder, and gives its scripts the app functions (_path, _Cfg, getRead, MatchSearchList)
// and the SQL functions. Children it starts with runthread are app threads of the same app.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ustring.h"
#include "engine/value.h"
#include "script/sscripter.h"

namespace bv {

class TDoThread : public TSScripter {
 public:
  // `path` is "app/script" (the script file "script.dst" in the app's source folders),
  // "app/...x.dst" (kept as it is), or a path or script text of no app, which belongs to the
  // parent's app when there is a parent.
  static std::shared_ptr<TDoThread> Create(UStringView path,
                                           const std::shared_ptr<TDoScript>& parent = nullptr,
                                           UStringView callBackOnOver = u"",
                                           UStringView callBackOnStart = u"",
                                           UStringView threadName = u"");

  // The app (its folder's name below the app folder; "system" for system scripts; may be "").
  UString AppName;
  // What the thread loads when it runs.
  UString ScriptFile;

  // A path below the app's own folder ("" for the folder itself), absolute.
  UString AppFolderPath(UStringView relative) const;
  // A folder (a name without ".") or file of the app's own folder, absolute.
  UString AppDir(UStringView name) const;
  // The include folders, in search order: the app's source_src and source (not for "system"),
  // then the system's.
  std::vector<UString> SourceFolders() const;

 protected:
  TDoThread(UStringView callBackOnOver, UStringView callBackOnStart, UStringView threadName,
            const std::shared_ptr<TDoScript>& parent);
  void Execute() override;

 private:
  UString createdWith_;
};

// The names and values of a variables text: "name||value||..." (a missing last value is ""). A
// text "|-SEP-|data" splits its data at SEP instead, for values that hold "||".
std::vector<UString> AppVariables(UStringView vars);

// Creates an app thread, registers it with the thread registry, gives it the variables and
// "_WEBHandle" (the identity number of the browser that asked, 0 for none) and starts it.
std::shared_ptr<TDoThread> StartAppThread(UStringView path, UStringView vars,
                                          UStringView threadName, int32_t browser);
// The same with the start parameters given as alternating names and values.
std::shared_ptr<TDoThread> StartAppThread(UStringView path, std::vector<script::Value> params,
                                          UStringView threadName, int32_t browser);

}  // namespace bv
