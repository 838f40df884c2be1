// What every window.external command of the main window gets: the window, the calling browser,
// the arguments in call order and the result (cleared: undefined to the page).
#pragma once

#include <vector>

#include "browser/page_value.h"

namespace bv {
class TBvWB;
}

namespace bv::shell {

class TBVMainFrm;

struct CommandContext {
  TBVMainFrm& frame;
  TBvWB& sender;
  const std::vector<PageValue>& args;
  PageValue& result;

  size_t argc() const { return args.size(); }
  // Argument i as text ("" when absent).
  UString Text(size_t i) const { return i < args.size() ? args[i].AsText() : UString(); }
  bool Has(size_t i) const { return i < args.size(); }
};

using CommandHandler = void (*)(CommandContext& c);

// The command groups, each in its own file.
namespace commands {
// Threads and calls into pages.
void Run(CommandContext& c);
void Stop(CommandContext& c);
void GetThreadId(CommandContext& c);
void GetThreadName(CommandContext& c);
void GetThreadHandle(CommandContext& c);
void Call(CommandContext& c);          // browser sub-commands, popups, else CallPageText
void CallPageText(CommandContext& c);  // a call text run in another page
void CallSystem(CommandContext& c);
void AutoCallBack(CommandContext& c);
// Databases.
void ConnectDb(CommandContext& c);
void CloseDb(CommandContext& c);
void TableExists(CommandContext& c);
void TableCount(CommandContext& c);
void QueryDb(CommandContext& c);  // executedb too
// Files and dialogs.
void ReadFileText(CommandContext& c);
void Save(CommandContext& c);
void Cfg(CommandContext& c);
void Load(CommandContext& c);
void GetDirs(CommandContext& c);
void OpenDirectory(CommandContext& c);
void Test(CommandContext& c);
void SaveDialog(CommandContext& c);
void SelectDir(CommandContext& c);
void SelectFile(CommandContext& c);
void SelectFiles(CommandContext& c);
void Eval(CommandContext& c);
// Values and small services.
void Path(CommandContext& c);
void Val(CommandContext& c);
void AppExists(CommandContext& c);
void GetDomain(CommandContext& c);
void Guid(CommandContext& c);
void GmDate(CommandContext& c);
void FileExists(CommandContext& c);
// Tab pages, layers and the window.
void Go(CommandContext& c);
void GetPages(CommandContext& c);
void ClosePage(CommandContext& c);
void ActivePage(CommandContext& c);
void IsActivePage(CommandContext& c);
void ActivePageName(CommandContext& c);
void Layer(CommandContext& c);
void Window(CommandContext& c);
// The window's chrome.
void ChangeSkin(CommandContext& c);
void FullScreen(CommandContext& c);
// Other apps and the hub.
void App(CommandContext& c);
// Tray entries, the page menu and hot keys.
void Menu(CommandContext& c);
void AddTrayMenu(CommandContext& c);
void DelTrayMenu(CommandContext& c);
void TrayMenu(CommandContext& c);
void RegisterHotKey(CommandContext& c);
}  // namespace commands

}  // namespace bv::shell
