// path, val, appexists, getdomain, guid, gmdate and fileexists.
#include <webkit2/webkit2.h>

#include <ctime>
#include <filesystem>
#include <random>

#include "base/ascii_text.h"
#include "base/utf8.h"
#include "engine/convert.h"
#include "engine/interpreter.h"
#include "library/main_app.h"
#include "shell/command_context.h"
#include "shell/main_frm.h"
#include "shell/relative_time.h"
#include "text/app_path.h"
#include "text/url_domain.h"

namespace bv::shell::commands {

namespace fs = std::filesystem;

namespace {

// Guid draws every digit from this one generator; as a function-local static it is created on the
// first call and then shared by all later calls.
std::mt19937& Random() {
  static std::mt19937 generator{std::random_device{}()};  // seeded once at start
  return generator;
}

// Turns a page argument into a script value. A number whose text has neither '.' nor 'e' becomes a
// 64-bit integer ("42" gives 42), and any other number becomes a double through stod ("1e3" gives
// 1000.0). Null and undefined keep their kind, and every remaining kind becomes its text.
script::Value ScriptValue(const PageValue& value) {
  switch (value.kind()) {
    case PageValue::Kind::kBoolean:
      return script::Value(value.AsBoolean());
    case PageValue::Kind::kNumber: {
      const UString text = value.AsText();
      if (text.find(u'.') == UString::npos && text.find(u'e') == UString::npos)
        return script::Value::FromInt64(value.AsInteger());
      return script::Value(std::stod(TextToUtf8(text)));
    }
    case PageValue::Kind::kNull:
      return script::Value::NullValue();
    case PageValue::Kind::kUndefined:
      return script::Value();
    default:
      return script::Value(value.AsText());
  }
}

}  // namespace

// Two arguments ask the main app for a named folder, and one argument is resolved against the
// installation folder. No arguments, or three and more, answer the installation folder itself.
void Path(CommandContext& c) {
  if (c.argc() == 2) {
    c.result = PageValue::Text(library::MainApp().DirPath(c.Text(0), c.Text(1)));
    return;
  }
  if (c.argc() == 1) {
    UString path = c.Text(0);
    // A path starting with "/", with two backslashes, or with a drive letter and colon ("C:...")
    // is kept as given; "data\\x.txt" becomes AppPath() + "data/x.txt".
    const bool absolute =
        path.starts_with(u"/") || path.starts_with(u"\\\\") || (path.size() > 1 && path[1] == u':');
    if (!absolute) {
      for (char16_t& ch : path)
        if (ch == u'\\') ch = u'/';
      path = AppPath() + path;
    }
    c.result = PageValue::Text(path);
    return;
  }
  c.result = PageValue::Text(AppPath());
}

// One argument reads a setting and leaves the result unset for an unknown key. Two or more write
// one, and any key other than DEBUG and useragent becomes a variable of the global script unit.
void Val(CommandContext& c) {
  if (c.argc() == 0) return;
  const UString key = c.Text(0);
  if (c.argc() == 1) {
    if (EqualsAsciiNoCase(key, u"DEBUG")) {
      c.result = PageValue::Integer(c.frame.DebugLevel);
    } else if (EqualsAsciiNoCase(key, u"APPS")) {
      c.result = PageValue::Text(library::MainApp().GetValue(u"applist"));
    } else if (EqualsAsciiNoCase(key, u"USERAGENT")) {
      c.result = PageValue::Text(c.frame.PageUserAgent());
    } else if (EqualsAsciiNoCase(key, u"TOPAPP")) {
      c.result = PageValue::Boolean(c.frame.IsHub());
    } else if (EqualsAsciiNoCase(key, u"THEME")) {
      c.result = PageValue::Text(UString());  // themes come with their own commands
    } else if (EqualsAsciiNoCase(key, u"IEVERSION")) {
      c.result = PageValue::Integer(webkit_get_major_version());
    } else if (EqualsAsciiNoCase(key, u"APPNAME")) {
      c.result = PageValue::Text(c.frame.AppName());
    }
    return;
  }
  if (EqualsAsciiNoCase(key, u"DEBUG")) {
    c.frame.DebugLevel = static_cast<int>(c.args[1].AsInteger(0));
  } else if (EqualsAsciiNoCase(key, u"useragent")) {
    c.frame.PageUserAgent() = c.Text(1);
  } else {
    // Every script compiled from now on sees the global unit's variables. Removing leaves the
    // name unassigned (the unit keeps its declarations).
    const bool remove = c.argc() >= 3 && !c.args[2].AsBoolean();
    script::Interpreter::GlobalUnit().SetVariable(
        key, remove ? script::Value() : ScriptValue(c.args[1]));
  }
}

void AppExists(CommandContext& c) {
  c.result = PageValue::Boolean(c.argc() > 0 && c.frame.HasRunningApp(c.Text(0)));
}

void GetDomain(CommandContext& c) {
  if (c.argc() == 0) return;
  c.result = PageValue::Text(getdomain(c.Text(0), c.argc() > 1 && c.args[1].AsBoolean()));
}

// Builds 32 digits from the 16-character table, with a hyphen before positions 8, 12, 16 and 20,
// which gives the 8-4-4-4-12 grouping.
void Guid(CommandContext& c) {
  static constexpr char16_t kDigits[] = u"1234567890abcdef";
  std::uniform_int_distribution<int> pick(0, 15);
  UString text;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back(u'-');
    text.push_back(kDigits[pick(Random())]);
  }
  c.result = PageValue::Text(text);
}

// The time must be a number or a text that reads as an integer. A text of "-1" also counts as
// unknown, since -1 is the fallback AsInteger is given.
void GmDate(CommandContext& c) {
  if (c.argc() == 0) return;
  if (c.argc() == 1 && c.Text(0).empty()) {
    c.result = PageValue::Text(UString());
    return;
  }
  const UString format = c.argc() > 1 ? c.Text(1) : UString(u"yyyy-mm-dd hh:nn:ss");
  const PageValue& time = c.args[0];
  const bool number = time.kind() == PageValue::Kind::kNumber ||
                      (time.kind() == PageValue::Kind::kText && time.AsInteger(-1) != -1);
  if (!number) {
    c.result = PageValue::Text(u"unknown time");
    return;
  }
  c.result = PageValue::Text(RelativeTime(format, time.AsInteger(0), std::time(nullptr)));
}

// The error_code overload makes a failed check answer false instead of throwing; folders and
// missing files answer false too.
void FileExists(CommandContext& c) {
  std::error_code error;
  c.result = PageValue::Boolean(c.argc() > 0 && !c.Text(0).empty() &&
                                fs::is_regular_file(fs::path(TextToUtf8(c.Text(0))), error));
}

}  // namespace bv::shell::commands

namespace bv::shell::commands {

// A procedure of the shared global unit is called with the arguments; a variable of it answers
// its value. Anything else answers nothing.
void Eval(CommandContext& c) {
  // Fewer than two arguments answer nothing, even for a variable lookup, which reads only the
  // first argument.
  if (c.argc() < 2) return;
  script::Interpreter& unit = script::Interpreter::GlobalUnit();
  const UString name = c.Text(0);
  if (const script::ScriptFunction* procedure = unit.FindProcedure(name)) {
    std::vector<script::Value> args;
    for (size_t i = 1; i < c.argc(); ++i)
      args.push_back(ScriptValue(c.args[i]));
    script::Value value;
    // The result is set only when the call succeeds, as text through script::ToText; every
    // argument after the name has gone through ScriptValue.
    if (unit.CallProcedure(*procedure, args, &value))
      c.result = PageValue::Text(script::ToText(value));
    return;
  }
  if (unit.HasVariable(name)) c.result = PageValue::Text(script::ToText(unit.GetVariable(name)));
}

}  // namespace bv::shell::commands
