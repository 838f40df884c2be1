/*
 * Builds and starts the threads that run an app's scripts. Create splits an "app/script" path into
 * AppName and ScriptFile and keeps the creation text. It also installs the hooks that register the
 * app and SQL functions and that create child threads. Execute adds the source folders as include
 * paths, loads the script, and rejects a path-like source that named no file. It then points the
 * cache at the app's data folder and runs. StartAppThread turns a variables text into name/value
 * parameters, appends _WEBHandle, registers the thread with TScriptManage and starts it.
 */
#include "data/app_thread.h"

#include <filesystem>

#include "base/ascii_text.h"
#include "data/app_functions.h"
#include "data/sql_functions.h"
#include "library/main_app.h"
#include "script/script_manage.h"
#include "text/text_case.h"
#include "text/url_resolve.h"

namespace bv {

namespace {

constexpr char16_t kSystemApp[] = u"system";

// Script text (runthread also takes code) always holds one of these; a path never does.
bool LooksLikePath(UStringView text) {
  // An empty text never counts as a path.
  return !text.empty() && text.find_first_of(u";(){}=<>\"'\r\n") == UStringView::npos;
}

bool IsFile(UStringView path) {
  std::error_code ec;
  // Errors such as no access are reported through ec and give false instead of throwing.
  return !path.empty() && std::filesystem::is_regular_file(TextToUtf8(path), ec);
}

std::vector<UString> SplitPlain(UStringView text, UStringView separator) {
  std::vector<UString> pieces;
  size_t from = 0;
  // Splits at every occurrence and keeps empty pieces, so "a||||b" at "||" gives "a", "", "b". The
  // rest after the last separator is always added, so an empty text yields one empty piece.
  // AppVariables only passes separators at least one character long.
  for (size_t at; (at = text.find(separator, from)) != UStringView::npos;
       from = at + separator.size())
    pieces.emplace_back(text.substr(from, at - from));
  pieces.emplace_back(text.substr(from));
  return pieces;
}

std::shared_ptr<TDoScript> CreateChild(UStringView pathOrText, UStringView threadName,
                                       const std::shared_ptr<TDoScript>& parent,
                                       UStringView callBackOnOver, UStringView callBackOnStart) {
  // The child is an app thread. Create gives the parent's AppName to a child whose path has no app
  // name.
  return TDoThread::Create(pathOrText, parent, callBackOnOver, callBackOnStart, threadName);
}

void RegisterAppThread(TDoScript& runner, script::Interpreter& script) {
  // Create installs this hook on the threads it makes, so the runner is a TDoThread here.
  RegisterAppFunctions(static_cast<TDoThread&>(runner), script);
  RegisterSqlFunctions(runner, script);
}

}  // namespace

TDoThread::TDoThread(UStringView callBackOnOver, UStringView callBackOnStart,
                     UStringView threadName, const std::shared_ptr<TDoScript>& parent)
    : TSScripter(callBackOnOver, callBackOnStart, threadName, parent) {}

std::shared_ptr<TDoThread> TDoThread::Create(UStringView path,
                                             const std::shared_ptr<TDoScript>& parent,
                                             UStringView callBackOnOver,
                                             UStringView callBackOnStart, UStringView threadName) {
  std::shared_ptr<TDoThread> thread(
      new TDoThread(callBackOnOver, callBackOnStart, threadName, parent));
  // Only the first slash splits. A path with no slash, or one starting with "/", leaves AppName
  // empty.
  const size_t slash = path.find(u'/');
  thread->AppName = UString(slash == UStringView::npos ? UStringView() : path.substr(0, slash));
  if (!thread->AppName.empty()) {
    const UString rest(path.substr(slash + 1));
    // When ".dst" does not occur in the rest (PosText gives 0), the extension is added, so
    // "books/main" gives AppName "books" and ScriptFile "main.dst". Otherwise ScriptFile keeps the
    // whole path, app name included.
    if (PosText(u".dst", rest) == 0) {
      thread->ScriptFile = rest + u".dst";
    } else {
      thread->ScriptFile = UString(path);
    }
  } else {
    // A thread without its own app name inherits one only from a TDoThread parent; otherwise
    // AppName stays empty.
    if (auto* app = dynamic_cast<TDoThread*>(parent.get())) thread->AppName = app->AppName;
    thread->ScriptFile = UString(path);
  }
  // Execute compares this exact creation text with Source to tell a missing file apart from script
  // text.
  thread->createdWith_ = UString(path);
  thread->TakePathOrText(path);
  thread->OnRegister = RegisterAppThread;
  thread->OnCreateThread = CreateChild;
  return thread;
}

UString TDoThread::AppFolderPath(UStringView relative) const {
  // An app of no name is the app folder itself.
  const UString below = AppName.empty() ? UString(relative) : AppName + u"/" + UString(relative);
  // For example, AppName "books" and "data" ask MainApp's DirPath for "books/data" under "app".
  return library::MainApp().DirPath(u"app", below);
}

UString TDoThread::AppDir(UStringView name) const {
  UString path = AppFolderPath(name);
  // A name without a dot counts as a folder and gets a trailing slash, so "data" ends in "data/",
  // while "x.ini" stays a file path.
  if (name.find(u'.') == UStringView::npos && !path.ends_with(u'/')) path += u'/';
  return ExpandPath(path);
}

std::vector<UString> TDoThread::SourceFolders() const {
  std::vector<UString> folders;
  // The system app lists only the system folders, so they appear once. The name comparison ignores
  // ASCII case.
  if (!EqualsAsciiNoCase(AppName, kSystemApp)) {
    folders.push_back(AppFolderPath(u"source_src/"));
    folders.push_back(AppFolderPath(u"source/"));
  }
  folders.push_back(library::MainApp().DirPath(kSystemApp, u"source_src/"));
  folders.push_back(library::MainApp().DirPath(kSystemApp, u"source/"));
  return folders;
}

void TDoThread::Execute() {
  // The include folders are appended before the script loads, so its includes are looked up in
  // SourceFolders order.
  std::vector<UString>& includes = Interpreter().IncludePaths();
  for (UString& folder : SourceFolders())
    includes.push_back(std::move(folder));
  LoadScript(ScriptFile);
  // A script path that names no file would otherwise run its own text as code.
  if (!IsFile(ScriptPath) && Source == createdWith_ && LooksLikePath(createdWith_))
    SetLoadError(ScriptFile + u"\uff1afile not exists");
  // CacheDir is the app's data folder with a trailing slash, set before the base class runs the
  // script.
  CacheDir = AppDir(u"data");
  TSScripter::Execute();
}

std::vector<UString> AppVariables(UStringView vars) {
  UStringView separator = u"||";
  UStringView data = vars;
  // A "|-SEP-|" prefix sets the separator: "|-##-|a##1##b" splits into a, 1, b, and an empty value
  // is then appended. A prefix with an empty SEP or no closing "-|" is ignored, and the whole text
  // splits at "||".
  if (vars.starts_with(u"|-")) {
    const size_t close = vars.find(u"-|", 2);
    if (close != UStringView::npos && close > 2) {
      separator = vars.substr(2, close - 2);
      data = vars.substr(close + 2);
    }
  }
  std::vector<UString> items = SplitPlain(data, separator);
  if (items.size() % 2 != 0) items.emplace_back();
  return items;
}

std::shared_ptr<TDoThread> StartAppThread(UStringView path, UStringView vars,
                                          UStringView threadName, int32_t browser) {
  std::vector<script::Value> params;
  for (UString& item : AppVariables(vars))
    params.emplace_back(std::move(item));
  return StartAppThread(path, std::move(params), threadName, browser);
}

std::shared_ptr<TDoThread> StartAppThread(UStringView path, std::vector<script::Value> params,
                                          UStringView threadName, int32_t browser) {
  // The thread has no parent, so its AppName comes only from the path.
  std::shared_ptr<TDoThread> thread = TDoThread::Create(path, nullptr, u"", u"", threadName);
  TScriptManage::Instance().AddThread(thread);
  // _WEBHandle and the browser number follow the caller's pairs, so the list keeps alternating
  // names and values.
  params.emplace_back(UString(u"_WEBHandle"));
  params.emplace_back(browser);
  thread->Params = std::move(params);
  thread->StartRunner();
  return thread;
}

}  // namespace bv
