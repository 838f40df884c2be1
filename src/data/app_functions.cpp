/*
 * Implements the four script functions that an app thread registers. Each function takes its
 * arguments by index from a HostCall and returns a script Value. Functions that need the app's
 * folders, or must report an error and stop, use the calling TDoThread. kRows pairs each function
 * with its script signature and help text, and RegisterAppFunctions hands the whole table to the
 * interpreter, bound to that thread. getRead also writes the page count back through its var
 * argument. MatchSearchList calls a script procedure once for each record found.
 */
#include "data/app_functions.h"

#include <vector>

#include "base/ascii_text.h"
#include "data/app_thread.h"
#include "data/db_manage.h"
#include "data/txt_page_index.h"
#include "engine/convert.h"
#include "engine/function_rows.h"
#include "engine/script_error.h"
#include "library/cfg_file.h"
#include "novel/search_list.h"
#include "script/call_args.h"
#include "text/app_path.h"
#include "text/hash_tables.h"
#include "text/url_resolve.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

// A null argument reads as empty text; any other argument goes through ArgText.
UString OptionalText(HostCall& call, size_t i) {
  return call.Arg(i).IsNull() ? UString() : ArgText(call, i);
}

Value PathFunction(HostCall& call, TDoThread& thread) {
  const UString pre = ArgText(call, 0);
  UString path;
  // The name "system", in any ASCII case, joins the optional second argument below AppPath()'s
  // system folder. For example, _path('system','a.txt') gives AppPath()+"system/a.txt".
  if (EqualsAsciiNoCase(pre, u"system")) {
    path = AppPath() + u"system/" + OptionalText(call, 1);
  } else if (pre.find(u':') != UString::npos) {
    // A name holding ':' anywhere is appended to AppPath as it stands. Any other name lies below
    // the thread's own app folder.
    path = AppPath() + pre;
  } else {
    path = thread.AppFolderPath(u"") + pre;
  }
  // NormalisePath makes the result absolute. It prefixes AppPath when the result is neither local
  // nor has a colon among its first 15 characters.
  return Value(TBvDBManage::NormalisePath(path));
}

// A relative file name is taken below the installation folder, wherever the process runs.
Value CfgFunction(HostCall& call, TDoThread&) {
  // Arguments 2 and 3 are the default and the write flag. A null default reads as empty text.
  return Value(library::CfgValue(ExpandPath(ArgText(call, 0)), ArgText(call, 1),
                                 OptionalText(call, 2), ArgBool(call, 3)));
}

// A number, numeric text or False equal to 0.
bool IsZero(const Value& v) {
  // Booleans are tested directly, so False counts as zero. Other values must convert to a number;
  // a conversion that throws, as for non-numeric text, counts as not zero.
  if (v.kind() == script::Kind::Boolean) return !script::ToBool(v);
  try {
    return script::ToDouble(v) == 0;
  } catch (...) {
    return false;
  }
}

Value GetReadFunction(HostCall& call, TDoThread&) {
  const UString file = ArgText(call, 0);
  // A null page reads as 0. A negative page becomes 1, so -3 gives 1, while 0 is passed to Read
  // unchanged.
  int64_t page = call.Arg(1).IsNull() ? 0 : ArgInt64(call, 1);
  if (page < 0) page = 1;
  Value& getPage = call.Arg(3);
  // A null GetPage is replaced in the caller's own argument slot by the text "0". IsZero counts
  // that as zero, so the default is kLastPage, and any non-zero value gives kFirstPage.
  if (getPage.IsNull()) getPage = Value(UString(u"0"));
  const PagePast past = IsZero(getPage) ? PagePast::kLastPage : PagePast::kFirstPage;
  TxtPage result;
  UString error;
  // Argument 4 is PerSize (5000 by default in the row). A failed read becomes a script error
  // carrying Read's error text.
  if (!TxtPageIndex::Instance().Read(file, page, past, ArgInt(call, 4), result, error))
    script::ThrowError(error);
  // PageCount is a var parameter, so assigning argument slot 2 hands the count back to the script.
  call.Arg(2) = Value(result.pageCount);
  return Value(std::move(result.text));
}

// Each record is handed to the procedure as a TInfo that lives for the search.
Value MatchSearchListFunction(HostCall& call, TDoThread& thread) {
  // Argument 0 names the callback. When no visible procedure has that name, the error is reported,
  // the runner is stopped and the call returns a null Value.
  const UString name = ArgText(call, 0);
  const script::ScriptFunction* fn = call.script.FindVisibleProcedure(name);
  if (!fn) {
    thread.ReportText(u"cant find callback\uff1a" + name + u"\uff0cPlease Check again.",
                      TDoScript::MessageKind::kError);
    thread.StopRunner();
    return Value();
  }
  // The procedure runs in the interpreter that owns it, which may be a different one from the
  // caller. The owner is stored as const, hence the const_cast.
  script::Interpreter& owner =
      fn->owner ? const_cast<script::Interpreter&>(*fn->owner) : call.script;
  // One TInfo and one handle serve every record. The script object wraps the handle id, and item
  // is cleared and refilled before each call, so the procedure sees only the current record's
  // fields.
  TInfo item;
  const ScopedHandle handle(&item);
  const Value object = Value::FromObject(call.script.FindClass(u"TInfo"), handle.id());
  MatchControl control;
  control.stop = &call.script.TerminatedFlag();
  // Arguments 1 to 3 are html, url and Pattern. The lambda returns true to ask MatchSearch to
  // stop, which happens once either the thread or the script is terminated.
  const int count = MatchSearch(
      ArgText(call, 1), ArgText(call, 2), ArgText(call, 3),
      [&](TStringHash& record) {
        item.Clear();
        record.ForEachItem(
            [&](const UString& key, const UString& value) { item.SetItem(key, value); });
        std::vector<Value> args{object};
        try {
          owner.Invoke(*fn, args);
        } catch (const script::ScriptError&) {
          // A failing item does not end the search.
        }
        return thread.Terminated() || call.script.IsTerminated();
      },
      control);
  return Value(count);
}

// Each signature text declares the script-side parameter order and defaults, such as PerSize=5000,
// that the functions above read by index.
constexpr script::FunctionRow<TDoThread> kRows[] = {
    {u"function _path(pathPreOrPath:string;FileOrDir:variant='')", PathFunction,
     "The full path of a name in the app's folder (`system` names the installation's system "
     "folder, a name holding `:` lies below the installation folder)."},
    {u"function _Cfg(filename:string;_var:string;_default:string='';write:boolean=false):string;",
     CfgFunction,
     "The value of a key in a configuration file, or `_default`; with `write`, stores `_default` "
     "first."},
    {u"function getRead(TxtFile:string;Page:variant;var PageCount:Integer;GetPage:variant;"
     u"PerSize:integer=5000):string;",
     GetReadFunction,
     "Page `Page` of a local TXT file cut into pages of at least `PerSize` characters; the number "
     "of pages goes to `PageCount`."},
    {u"function MatchSearchList(CallBack,html,url,Pattern:string):integer;",
     MatchSearchListFunction,
     "Calls the named procedure with a `TInfo` for each record that the templates of `Pattern` "
     "find in the search results page; how many were found."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoThread>> kAppFunctions = kRows;

// Every row is added bound to this thread, so each function receives it as its TDoThread argument.
void RegisterAppFunctions(TDoThread& thread, script::Interpreter& script) {
  script.AddFunctions(kAppFunctions, thread);
}

}  // namespace bv
