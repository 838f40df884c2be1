/*
 * Carries out the headless runner's command line: RunCommandLine parses it into Options, resets
 * the largest value size, sets the installation folder, then takes one of three paths. "--compile"
 * compiles a folder of .dst files; "--app" starts the app's script through the thread registry in
 * RunApp; otherwise a file or -e code runs in a TDoScript. Both running paths install a
 * HeadlessUiLoop as the UI and, when standard input is a terminal, TerminalDialogs, then wait in
 * RunToEnd, which turns SIGINT into StopRunner. PrintMessage sends reports to out or err and notes
 * errors, which make the status 1; Ctrl-C gives 130 and bad usage 2.
 */
#include "app/runner_cli.h"

#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/terminal_dialogs.h"
#include "engine/size_limit.h"
#include "platform/ui_thread.h"
#include "script/host_functions.h"
#include "script/novel_module.h"
#include "script/runner.h"
#include "script/script_container.h"
#include "text/app_path.h"

#ifdef BV_WITH_FUNCTION_LIBRARY
#include "library/function_library.h"
#endif
#ifdef BV_WITH_DATA
#include "data/app_thread.h"
#include "data/sql_functions.h"
#include "engine/convert.h"
#include "script/script_manage.h"
#endif

namespace bv {

namespace {

// Written by OnInterrupt and read by RunToEnd's predicate; RunToEnd clears it first, so a Ctrl-C
// from an earlier run does not stop the next.
std::atomic<bool> g_interrupted{false};

// Only sets the flag: the runner is stopped from the loop, outside the signal handler.
extern "C" void OnInterrupt(int) {
  g_interrupted = true;
}

// The exit status after Ctrl-C, as shells report a process ended by SIGINT.
constexpr int kInterruptedStatus = 128 + SIGINT;

constexpr const char* kHelp =
    R"(Usage: brivet-run [options] SCRIPT [name=value ...]
       brivet-run [options] -e CODE [name=value ...]
       brivet-run [options] --app NAME SCRIPT [name=value ...]
       brivet-run --compile SOURCE_DIR TARGET_DIR [--version N]

Runs a script file, a template or a .dst container without a display. Script output goes to
standard output, error messages to standard error; the exit status is 1 after a compile or
runtime error, 130 after Ctrl-C (which stops the script and its children).

  SCRIPT          a file: a script whose first line is "#language NAME" (js, pascal, c,
                  basic), an intermediate form, a .dst container, or a template (text with
                  <? code ?> and <?= expression ?> islands; its output is printed at the end)
  -e CODE         run CODE as a script (js unless --lang says otherwise)
  --lang NAME     the grammar of -e CODE: js, pascal, c or basic
  --app NAME      run SCRIPT as the installed app NAME runs it: "main" is main.dst in the
                  app's source_src/ or source/ folder, then the system's (app/NAME/... and
                  system/... of the installation folder), with the app functions (_path,
                  _Cfg, getRead, MatchSearchList), the SQL functions and _WEBHandle = 0;
                  the script's answer, a text in its variable _return, is printed last
  name=value      start parameters: script variables, and entries of _Request
  --home DIR      the installation folder (default: $BRIVET_HOME, else the program's folder)
  --max-size N    the most characters of one text, or items of one array, a script may make
                  (default 134217728); past it the script stops with a runtime error
  --compile SOURCE_DIR TARGET_DIR [--version N]
                  compile every *.dst below SOURCE_DIR into containers (version 1, 2 or 3)
  --help          this text
)";

// The parsed command line; hasCode and hasHome tell an empty value given apart from none given.
struct Options {
  std::string script;
  std::string code;
  bool hasCode = false;
  std::string language = "js";
  std::vector<std::pair<std::string, std::string>> params;
  std::string compileSource;
  std::string compileTarget;
  int compileVersion = 3;
  bool compile = false;
  std::string home;
  bool hasHome = false;
  std::string app;
};

// Prints a reason to err and returns false on bad usage. A "name=value" is a parameter only once a
// script or -e is known; before that, "a=b" becomes the script's name, as does a lone "-", which
// is too short for the option check.
bool Parse(const std::vector<std::string>& args, Options& o, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop skips it; at the last argument it reports what is
    // missing.
    auto next = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        err << "brivet-run: " << a << " needs " << what << "\n";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "-e") {
      const std::string* v = next("code");
      if (!v) return false;
      o.code = *v;
      o.hasCode = true;
    } else if (a == "--lang") {
      const std::string* v = next("a grammar name");
      if (!v) return false;
      o.language = *v;
    } else if (a == "--app") {
      const std::string* v = next("an app name");
      if (!v) return false;
      o.app = *v;
    } else if (a == "--home") {
      const std::string* v = next("a folder");
      if (!v) return false;
      o.home = *v;
      o.hasHome = true;
    } else if (a == "--max-size") {
      const std::string* v = next("a number");
      if (!v) return false;
      char* end = nullptr;
      // Base 10; empty text, trailing characters and 0 are refused, so "12k" fails.
      const unsigned long long size = std::strtoull(v->c_str(), &end, 10);
      if (v->empty() || *end != '\0' || size == 0) {
        err << "brivet-run: --max-size needs a positive number\n";
        return false;
      }
      // Set at once while parsing; RunCommandLine resets the default before Parse, so a given size
      // wins.
      script::SetMaxValueSize(static_cast<size_t>(size));
    } else if (a == "--compile") {
      // Both folders must follow: for {"--compile","a","b"} at i = 0, 2 < 3 passes.
      if (i + 2 >= args.size()) {
        err << "brivet-run: --compile needs a source and a target folder\n";
        return false;
      }
      o.compile = true;
      o.compileSource = args[++i];
      o.compileTarget = args[++i];
    } else if (a == "--version" && o.compile) {
      const std::string* v = next("a number");
      if (!v) return false;
      // atoi gives 0 for text that is not a number.
      o.compileVersion = std::atoi(v->c_str());
    } else if (a.size() > 1 && a[0] == '-' && a.find('=') == std::string::npos) {
      err << "brivet-run: unknown option " << a << " (see --help)\n";
      return false;
    } else if (size_t eq = a.find('=');
               eq != std::string::npos && eq > 0 && (o.hasCode || !o.script.empty())) {
      o.params.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    } else if (o.script.empty() && !o.hasCode) {
      o.script = a;
    } else {
      err << "brivet-run: unexpected argument " << a << " (see --help)\n";
      return false;
    }
  }
  return true;
}

// The SQL functions, for the runner and the children it starts; each runner's connections close
// when it ends.
void AddDataFunctions([[maybe_unused]] TDoScript& runner) {
#ifdef BV_WITH_DATA
  // The hook hands each interpreter the runner registers to RegisterSqlFunctions with its owner.
  runner.OnRegister = [](TDoScript& owner, script::Interpreter& script) {
    RegisterSqlFunctions(owner, script);
  };
#endif
}

// A runner with no script of its own hosts the compiler; the callback prints each source before
// compiling it. An exception out of CompileDir prints its message and gives status 1.
int Compile(const Options& o, std::ostream& out, std::ostream& err) {
#ifdef BV_WITH_FUNCTION_LIBRARY
  library::InstallFunctionLibrary();
#endif
  InstallNovelModule();
  auto runner = TDoScript::Create(u"");
  AddDataFunctions(*runner);
  try {
    CompileDir(o.compileSource, o.compileTarget, o.compileVersion,
               [&](const std::filesystem::path& source, UStringView text) {
                 out << "compiling " << source.string() << "\n";
                 return CompileForContainer(*runner, source, text);
               });
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Waits on the headless loop until the runner ends; Ctrl-C stops it. True when interrupted.
bool RunToEnd(HeadlessUiLoop& loop, TDoScript& runner) {
  // The handler is installed only while waiting and the previous one is put back afterwards.
  g_interrupted = false;
  auto previous = std::signal(SIGINT, OnInterrupt);
  bool stopping = false;
  // stopping makes StopRunner run once, however often Ctrl-C comes; the wait still lasts until
  // Ended, so the runner finishes its stop before this returns.
  loop.RunUntil([&] {
    if (g_interrupted && !stopping) {
      stopping = true;
      runner.StopRunner();
    }
    return runner.Ended();
  });
  std::signal(SIGINT, previous);
  // True once a stop was asked for, even if the runner then ended by itself.
  return stopping;
}

// Prints a runner's reports; errors set `failed`.
void PrintMessage(const UString& text, TDoScript::MessageKind kind, std::ostream& out,
                  std::ostream& err, bool& failed) {
  // Errors and notices go to err with endl, which flushes, so they show at once; script output
  // goes to out with a plain newline.
  if (kind == TDoScript::MessageKind::kError) {
    failed = true;
    err << TextToUtf8(text) << std::endl;
  } else if (kind == TDoScript::MessageKind::kNotice) {
    err << TextToUtf8(text) << std::endl;
  } else {
    out << TextToUtf8(text) << "\n";
  }
}

void InstallLibraries() {
#ifdef BV_WITH_FUNCTION_LIBRARY
  library::InstallFunctionLibrary();
#endif
  InstallNovelModule();
}

// The app's script through the thread registry, as the shell starts it for a page.
int RunApp([[maybe_unused]] const Options& o, [[maybe_unused]] std::ostream& out,
           std::ostream& err) {
#ifdef BV_WITH_DATA
  InstallLibraries();
  HeadlessUiLoop loop;
  InstallUi(&loop);
  TerminalDialogs dialogs(std::cin, err);
  if (isatty(STDIN_FILENO)) InstallDialogs(&dialogs);
  bool failed = false;
  TScriptManage& registry = TScriptManage::Instance();
  registry.OnThreadMessage = [&](TSScripter&, const UString& text, TDoScript::MessageKind kind) {
    PrintMessage(text, kind, out, err, failed);
  };
  std::vector<script::Value> params;
  // Names and values alternate in one list: a=1 b=2 gives ["a","1","b","2"].
  for (const auto& [name, value] : o.params) {
    params.emplace_back(Utf8ToText(name));
    params.emplace_back(Utf8ToText(value));
  }
  std::shared_ptr<TDoThread> thread;
  // What a page's _runover would be handed: the script's _return, printed last.
  UString answer;
  // The registry reports the end of other threads as well, so only this thread's _return is kept,
  // and only when it is text.
  registry.OnThreadOver = [&](TSScripter& over, bool) {
    if (&over != thread.get()) return;
    const script::Value value = over.Interpreter().GetVariable(u"_return");
    if (value.IsText()) answer = script::ToText(value);
  };
  // The script is named below its app, e.g. --app shop main gives "shop/main".
  thread = StartAppThread(Utf8ToText(o.app + "/" + o.script), std::move(params), u"", 0);
  const bool stopped = RunToEnd(loop, *thread);
  // Both callbacks capture locals by reference and are cleared before those go out of scope.
  registry.OnThreadMessage = nullptr;
  registry.OnThreadOver = nullptr;
  // Any HTML output is printed before the answer, which comes last.
  if (!thread->HTMLOutput.empty()) out << TextToUtf8(thread->HTMLOutput);
  if (!answer.empty()) out << TextToUtf8(answer) << "\n";
  out.flush();
  // Uninstalled before the local dialogs and loop are destroyed.
  InstallDialogs(nullptr);
  InstallUi(nullptr);
  // Ctrl-C outranks an error: a stopped run gives 130 even if it also failed.
  if (stopped) return kInterruptedStatus;
  return failed ? 1 : 0;
#else
  err << "brivet-run: --app needs the data subsystem\n";
  return 2;
#endif
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  // No arguments at all is a request for help: usage on out and status 0.
  if (args.empty()) {
    out << kHelp;
    return 0;
  }
  // --help anywhere wins before parsing, so "--bogus --help" prints help instead of an error.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return 0;
    }
  }
  // Each call starts from the default, so a size from an earlier call does not carry over.
  script::SetMaxValueSize(script::kDefaultMaxValueSize);
  if (!Parse(args, o, err)) return 2;
  // The installation folder: --home, else $BRIVET_HOME, else the program's own folder.
  const char* envHome = std::getenv("BRIVET_HOME");
  SetAppPath(Utf8ToText(o.hasHome ? o.home : envHome ? std::string(envHome) : std::string()));
  // Compiling ignores any script, -e code or --app given with it.
  if (o.compile) return Compile(o, out, err);
  // Neither a script nor -e: usage goes to err with status 2.
  if (o.script.empty() && !o.hasCode) {
    err << kHelp;
    return 2;
  }
  if (!o.app.empty()) {
    if (o.hasCode) {
      err << "brivet-run: --app runs a script of the app, not -e CODE\n";
      return 2;
    }
    return RunApp(o, out, err);
  }
  // Only a plain run checks the file; --app names a script the app's folders resolve.
  if (!o.script.empty() && !std::filesystem::is_regular_file(o.script)) {
    err << "brivet-run: no such script: " << o.script << "\n";
    return 2;
  }

  InstallLibraries();
  HeadlessUiLoop loop;
  InstallUi(&loop);
  // Dialogs prompt on the terminal; without one (a pipe, a file) they take their defaults.
  TerminalDialogs dialogs(std::cin, err);
  if (isatty(STDIN_FILENO)) InstallDialogs(&dialogs);
  // Made absolute so the folder added to the include path below is a full path.
  const std::filesystem::path scriptPath =
      o.hasCode ? std::filesystem::path() : std::filesystem::absolute(o.script);
  std::shared_ptr<TDoScript> runner =
      TDoScript::Create(o.hasCode ? UString() : Utf8ToText(scriptPath.string()));
  // The -e code and its grammar are set on the runner directly.
  if (o.hasCode) {
    // Not through Create: code that happens to name a file is still code.
    runner->Source = Utf8ToText(o.code);
    runner->Grammar = Utf8ToText(o.language);
  }
  // Units are found beside the script too (after the current folder); children inherit it.
  if (!o.hasCode) {
    const UString folder = Utf8ToText(scriptPath.parent_path().string());
    // The folder is captured by value, so the hook does not depend on this function's locals.
    runner->OnIncludePath = [folder](std::vector<UString>& dirs) { dirs.push_back(folder); };
  }
  AddDataFunctions(*runner);
  // Names and values alternate, as for --app.
  for (const auto& [name, value] : o.params) {
    runner->Params.emplace_back(Utf8ToText(name));
    runner->Params.emplace_back(Utf8ToText(value));
  }
  bool failed = false;
  runner->OnMessage = [&](TDoScript&, const UString& text, TDoScript::MessageKind kind) {
    PrintMessage(text, kind, out, err, failed);
  };
  // Started only after Source, the hooks and Params are set, so each is in place when it starts.
  runner->StartRunner();
  const bool stopping = RunToEnd(loop, *runner);
  // A template's collected output is printed once the run is over.
  if (!runner->HTMLOutput.empty()) out << TextToUtf8(runner->HTMLOutput);
  out.flush();
  InstallDialogs(nullptr);
  InstallUi(nullptr);
  // As in RunApp, an interrupt outranks an error.
  if (stopping) return kInterruptedStatus;
  return failed ? 1 : 0;
}

}  // namespace bv
