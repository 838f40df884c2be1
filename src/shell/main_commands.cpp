/*
 * Maps each window.external name the main window answers to its handler through one static table.
 * MainCommandNames lists the names in table order for a browser to add. RunMainCommand scans the
 * same table, wraps the frame, sender, arguments and result in a CommandContext, and runs the
 * matching row's handler, which writes its answer into the context's result.
 */
#include "shell/main_commands.h"

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/command_context.h"
#include "shell/main_frm.h"
#include "text/program_version.h"

namespace bv::shell {

namespace {

// A row with a null handler still has its name added to every browser, but a call to it returns
// without touching the result.
struct CommandRow {
  const char16_t* name;
  CommandHandler handler;  // nullptr: the name is known but answers nothing yet
};

// Every name in the order it is added to a browser (after the control's own).
const CommandRow kCommands[] = {
    {u"ver", [](CommandContext& c) { c.result = PageValue::Text(FileVersionText()); }},
    {u"close", [](CommandContext& c) { c.frame.Close(); }},
    {u"path", commands::Path},
    {u"run", commands::Run},
    {u"stop", commands::Stop},
    {u"getthreadid", commands::GetThreadId},
    {u"getthreadname", commands::GetThreadName},
    {u"getthreadhandle", commands::GetThreadHandle},
    {u"call", commands::Call},
    {u"callsystem", commands::CallSystem},
    {u"tableexists", commands::TableExists},
    {u"executedb", commands::QueryDb},
    {u"querydb", commands::QueryDb},
    {u"connectdb", commands::ConnectDb},
    {u"closedb", commands::CloseDb},
    {u"tablecount", commands::TableCount},
    {u"getpages", commands::GetPages},
    {u"closepage", commands::ClosePage},
    {u"activepage", commands::ActivePage},
    {u"isactive", commands::IsActivePage},
    {u"go", commands::Go},
    {u"activepagename", commands::ActivePageName},
    {u"name", [](CommandContext& c) { c.result = PageValue::Text(c.sender.Name()); }},
    {u"load", commands::Load},
    {u"val", commands::Val},
    {u"readfile", commands::ReadFileText},
    {u"layer", commands::Layer},
    {u"window", commands::Window},
    {u"appexists", commands::AppExists},
    {u"app", commands::App},
    {u"cfg", commands::Cfg},
    {u"save", commands::Save},
    {u"savedialog", commands::SaveDialog},
    {u"eval", commands::Eval},
    {u"menu", commands::Menu},
    {u"addtraymenu", commands::AddTrayMenu},
    {u"deltraymenu", commands::DelTrayMenu},
    {u"traymenu", commands::TrayMenu},
    {u"getdomain", commands::GetDomain},
    {u"guid", commands::Guid},
    {u"gmdate", commands::GmDate},
    {u"autocallBack", commands::AutoCallBack},
    {u"registerhotkey", commands::RegisterHotKey},
    {u"getDirs", commands::GetDirs},
    {u"selectDir", commands::SelectDir},
    {u"openDirectory", commands::OpenDirectory},
    {u"fileexists", commands::FileExists},
    {u"selectFile", commands::SelectFile},
    {u"selectFiles", commands::SelectFiles},
    {u"changeskin", commands::ChangeSkin},
    {u"fullscreen", commands::FullScreen},
    {u"test", commands::Test},
};

}  // namespace

// Built on the first call and kept for the process, so every browser hooked later gets the same
// vector in table order; the language makes this static initialisation run once even across
// threads.
const std::vector<UString>& MainCommandNames() {
  static const std::vector<UString> names = [] {
    std::vector<UString> n;
    for (const CommandRow& row : kCommands)
      n.emplace_back(row.name);
    return n;
  }();
  return names;
}

void RunMainCommand(TBVMainFrm& frame, TBvWB& sender, const UString& name,
                    const std::vector<PageValue>& args, PageValue& result) {
  CommandContext context{frame, sender, args, result};
  for (const CommandRow& row : kCommands) {
    // The match ignores ASCII case, so "GETDOMAIN" and "getDomain" both reach the "getdomain" row;
    // "executedb" and "querydb" are two names for one handler.
    if (!EqualsAsciiNoCase(row.name, name)) continue;
    if (row.handler) row.handler(context);
    // The first match ends the scan even when its handler is null, and a name with no row leaves
    // result untouched.
    return;
  }
}

}  // namespace bv::shell
