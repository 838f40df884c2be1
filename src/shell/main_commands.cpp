#include "shell/main_commands.h"

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/commands_chrome.h"
#include "shell/main_frm.h"
#include "text/program_version.h"

namespace bv::shell {

namespace {

struct CommandContext {
  TBVMainFrm& frame;
  TBvWB& sender;
  const std::vector<PageValue>& args;
  PageValue& result;
};

struct CommandRow {
  const char16_t* name;
  void (*handler)(CommandContext& c);
};

const CommandRow kCommands[] = {
    {u"ver", [](CommandContext& c) { c.result = PageValue::Text(FileVersionText()); }},
    {u"close", [](CommandContext& c) { c.frame.Close(); }},
    {u"name", [](CommandContext& c) { c.result = PageValue::Text(c.sender.Name()); }},
};

}  // namespace

const std::vector<UString>& MainCommandNames() {
  static const std::vector<UString> names = [] {
    std::vector<UString> n;
    for (const CommandRow& row : kCommands)
      n.emplace_back(row.name);
    n.insert(n.end(), ChromeCommandNames().begin(), ChromeCommandNames().end());
    return n;
  }();
  return names;
}

void RunMainCommand(TBVMainFrm& frame, TBvWB& sender, const UString& name,
                    const std::vector<PageValue>& args, PageValue& result) {
  CommandContext context{frame, sender, args, result};
  for (const CommandRow& row : kCommands)
    if (EqualsAsciiNoCase(row.name, name)) return row.handler(context);
  RunChromeCommand(frame, sender, name, args, result);
}

}  // namespace bv::shell
