/*
 * Tests app threads and the command-line runner against a copy of the app folder layout made in a
 * temporary folder. A global environment makes that copy, sets it as the app path and installs the
 * function library and the novel module once, before any test runs. Some tests build TDoThread
 * objects directly to check app names, script files and folders. Others run scripts on a headless
 * UI loop, or through Cli with --home and --app, and compare the echoed output, the exit status
 * and the error text. Scripts are written per test under app/book/source with a "#language js"
 * header.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli_harness.h"
#include "data/app_thread.h"
#include "engine/convert.h"
#include "library/function_library.h"
#include "library/main_app.h"
#include "platform/ui_thread.h"
#include "script/novel_module.h"
#include "script/script_manage.h"
#include "text/app_path.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::CliResult;

// The installation folder of the whole program: a copy of the fixture app folder layout
// (tests/data/app_home: the app "book" and the system folder) in a temporary folder. The
// registry of folders is fixed on first use, so every test shares it.
class AppHome : public ::testing::Environment {
 public:
  // The path is a function-local static, so the value SetUp stores is what Home and WriteAppScript
  // read later. It stays empty until SetUp has run.
  static fs::path& Dir() {
    static fs::path dir;
    return dir;
  }
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer. The copy below then
    // creates "home" inside the new folder.
    std::string pattern = (fs::temp_directory_path() / "bv_app.XXXXXX").string();
    Dir() = fs::path(::mkdtemp(pattern.data())) / "home";
    fs::copy(fs::path(BV_TEST_DATA_DIR) / "app_home", Dir(), fs::copy_options::recursive);
    SetAppPath(Utf8ToText(Dir().string()));
    // Before any script runs: the global unit takes its modules when first used.
    library::InstallFunctionLibrary();
    InstallNovelModule();
  }
  void TearDown() override {
    std::error_code ec;
    // The whole mkdtemp folder is removed, not just "home". The error_code overload keeps TearDown
    // from throwing.
    fs::remove_all(Dir().parent_path(), ec);
  }
};

// Registering during static initialisation makes SetUp run before the first test. GoogleTest owns
// the environment object from here on.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new AppHome);

// Home() ends with a separator, because appending an empty path adds one. Tests that concatenate
// relative folder names rely on that.
std::string Home(const std::string& relative = "") {
  return (AppHome::Dir() / relative).string();
}

// A script of the app "book" (each test its own name: scripts are cached by path).
void WriteAppScript(const std::string& name, const std::string& body) {
  // Binary mode keeps the CR LF after the header exactly as written. The temporary stream writes
  // and closes at the end of the statement, before the script is run.
  std::ofstream(AppHome::Dir() / "app/book/source" / (name + ".dst"), std::ios::binary)
      << "#language js\r\n"
      << body;
}

CliResult RunApp(const std::string& app, const std::string& script,
                 std::vector<std::string> params = {}) {
  // Extra parameters such as "who=reader" follow the script name.
  std::vector<std::string> args{"--home", Home(), "--app", app, script};
  args.insert(args.end(), params.begin(), params.end());
  return Cli(args);
}

// Outcomes differ by form. A bare name gets ".dst" added and loses the app prefix, for example
// "book/main" becomes "main.dst". A name already ending in .dst, in any case, keeps the whole
// path. A name with no slash takes its app from the parent, or gets an empty app without one. A
// name with its own app keeps that app even under another app's parent.
TEST(AppThread, PathsNameTheAppAndTheScriptFile) {
  struct Case {
    const char* path;
    const char* parentPath;  // a TDoThread parent, or null
    const char* app;
    const char* scriptFile;
  } cases[] = {
      {"book/main", nullptr, "book", "main.dst"},
      {"book/main.dst", nullptr, "book", "book/main.dst"},
      {"book/tools/fetch", nullptr, "book", "tools/fetch.dst"},
      {"book/Main.DST", nullptr, "book", "book/Main.DST"},
      {"update", "book/main", "book", "update"},
      {"update", nullptr, "", "update"},
      {"other/job", "book/main", "other", "job.dst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A parent thread is created only for cases that name one.
    std::shared_ptr<TDoThread> parent =
        c.parentPath ? TDoThread::Create(Utf8ToText(c.parentPath)) : nullptr;
    std::shared_ptr<TDoThread> thread = TDoThread::Create(Utf8ToText(c.path), parent);
    EXPECT_EQ(TextToUtf8(thread->AppName), c.app);
    EXPECT_EQ(TextToUtf8(thread->ScriptFile), c.scriptFile);
  }
}

// Items alternate name and value, split at "||". An odd count gets an empty value appended, so
// "a||1||b" gives four items and empty text gives one empty pair. A leading "|-sep-|" swaps in
// another separator, so "x||y" stays one value under "##". A header that is not closed, or names
// an empty separator, stays part of the first name.
TEST(AppThread, VariablesTextsGivePairs) {
  struct Case {
    const char16_t* vars;
    std::vector<UString> items;
  } cases[] = {
      {u"a||1||b", {u"a", u"1", u"b", u""}},
      {u"", {u"", u""}},
      {u"a||1", {u"a", u"1"}},
      {u"|-##-|a##x||y##b##2", {u"a", u"x||y", u"b", u"2"}},
      {u"|-a||b", {u"|-a", u"b"}},      // no end of the separator: split at "||"
      {u"|--|a||b", {u"|--|a", u"b"}},  // an empty separator: split at "||"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.vars));
    EXPECT_EQ(AppVariables(c.vars), c.items);
  }
}

// Runs a thread of the app to its end on a headless loop.
void RunToEnd(TDoScript& thread) {
  // The loop lives on this stack frame, so it is uninstalled before the function returns and no
  // later code reaches a destroyed loop.
  HeadlessUiLoop loop;
  InstallUi(&loop);
  thread.StartRunner();
  loop.RunUntil([&] { return thread.Ended(); });
  InstallUi(nullptr);
}

// The include paths run from the app's source_src and source to the system's source_src and
// source, in that order. The script itself is found in source_src, and the cache is the app's data
// folder.
TEST(AppThread, FoldersOfTheAppThenOfTheSystemAndTheCacheInTheAppsData) {
  const std::string app = Home("app/book/"), system = Home("system/");
  std::shared_ptr<TDoThread> thread = TDoThread::Create(u"book/main");
  thread->Params = {script::Value(UString(u"who")), script::Value(UString(u"x"))};
  RunToEnd(*thread);
  const std::vector<UString>& includes = thread->Interpreter().IncludePaths();
  ASSERT_GE(includes.size(), 4u);
  EXPECT_EQ(TextToUtf8(includes[0]), app + "source_src/");
  EXPECT_EQ(TextToUtf8(includes[1]), app + "source/");
  EXPECT_EQ(TextToUtf8(includes[2]), system + "source_src/");
  EXPECT_EQ(TextToUtf8(includes[3]), system + "source/");
  EXPECT_EQ(TextToUtf8(thread->CacheDir), app + "data/");
  EXPECT_EQ(TextToUtf8(thread->ScriptPath), app + "source_src/main.dst");

  // System scripts look in the system's folders only.
  std::vector<UString> systemFolders = TDoThread::Create(u"SYSTEM/tool")->SourceFolders();
  ASSERT_EQ(systemFolders.size(), 2u);
  EXPECT_EQ(TextToUtf8(systemFolders[0]), system + "source_src/");
}

// The shell's way in: the registry runs the thread with the variables text and the browser.
TEST(AppThread, StartAppThreadGivesTheVariablesAndTheBrowser) {
  // The expected "1||42|job" traces as follows: a is "1", b is empty because the variables text
  // has an odd count, the browser handle is 42 and the thread name is "job".
  WriteAppScript("vars", "echo(a + '|' + b + '|' + _WEBHandle + '|' + _ThreadName);");
  HeadlessUiLoop loop;
  InstallUi(&loop);
  std::vector<std::string> output;
  TScriptManage& registry = TScriptManage::Instance();
  // The handler captures the local output vector, so it is reset to null before the test ends.
  registry.OnThreadMessage = [&](TSScripter&, const UString& text, TDoScript::MessageKind) {
    output.push_back(TextToUtf8(text));
  };
  std::shared_ptr<TDoThread> thread = StartAppThread(u"book/vars", u"a||1||b", u"job", 42);
  // A positive ID means the registry took the thread. The final Count of 0 shows the ended thread
  // removed itself.
  EXPECT_GT(thread->ID(), 0);
  loop.RunUntil([&] { return thread->Ended(); });
  registry.OnThreadMessage = nullptr;
  InstallUi(nullptr);
  EXPECT_EQ(output, std::vector<std::string>{"1||42|job"});
  EXPECT_EQ(registry.Count(), 0u);
}

TEST(AppRunner, RunsTheScriptAsTheShellWould) {
  const CliResult r = RunApp("book", "main", {"who=reader"});
  EXPECT_EQ(r.status, 0) << r.err;
  // These lines come from the main.dst in the copied folders. The data folder is printed without a
  // trailing separator, and "reader" comes from the who=reader parameter.
  EXPECT_EQ(r.out, "main from source_src\nbook system\n" + Home("app/book/data") + "\n" +
                       Home("system/view/a.htm") + "\nreader 0\n");
}

TEST(AppRunner, ChildrenBelongToTheSameApp) {
  const CliResult r = RunApp("book", "family");
  EXPECT_EQ(r.status, 0) << r.err;
  // The child's line comes first, and both threads report the same data folder.
  EXPECT_EQ(r.out, "child " + Home("app/book/data") + "\nparent " + Home("app/book/data") + "\n");
}

// A missing script exits with status 1 and prints nothing on stdout. Stderr names the file.
TEST(AppRunner, AMissingScriptIsAnError) {
  const CliResult r = RunApp("book", "nope");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("nope.dst\xEF\xBC\x9A"
                       "file not exists"),
            std::string::npos)
      << r.err;
}

TEST(AppRunner, ConfigurationFilesBelowTheInstallation) {
  // The first call writes the value and returns true, which prints as "True". The second reads the
  // key in another case, and the third falls back to its default. The path is relative to the
  // installation folder.
  WriteAppScript("cfg",
                 "echo(_Cfg('app/book/data/set.cfg', 'theme', 'a\\r\\nb', true) == 'a\\r\\nb');"
                 "echo(_Cfg('app/book/data/set.cfg', 'THEME'));"
                 "echo(_Cfg('app/book/data/set.cfg', 'missing', 'dflt'));");
  const CliResult r = RunApp("book", "cfg");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "True\na\r\nb\ndflt\n");
  std::ifstream in(Home("app/book/data/set.cfg"), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file starts with a UTF-8 BOM, stores the key upper-cased and writes the CR LF inside the
  // value as #13#10.
  EXPECT_EQ(file, "\xEF\xBB\xBFTHEME=a#13#10b\r\n");
}

TEST(AppRunner, GetReadPagesALocalTxtFile) {
  std::string text;
  // There are twelve lines of about a thousand bytes each, so the text spans several pages.
  for (int i = 1; i <= 12; ++i)
    text += "line" + std::to_string(i) + std::string(995, 'x') + "\r\n";
  std::ofstream(Home("app/book/novel.txt"), std::ios::binary) << text;
  WriteAppScript("pages",
                 "var f = _path('novel.txt'); var n = 0;\r\n"
                 "function first(p) { return split(p, 'x')[0]; }\r\n"
                 "var p = getRead(f, 2, n, 1); echo(n + ' ' + first(p));\r\n"
                 "echo(first(getRead(f, 9, n, 0)) + ' ' + first(getRead(f, 9, n, 1)));\r\n"
                 "p = getRead(f, 1, n, null, 2500); echo(n);\r\n"
                 "getRead(_path('none.txt'), 1, n, 0); echo('not here');\r\n");
  const CliResult r = RunApp("book", "pages");
  EXPECT_EQ(r.status, 1);
  // n receives the page count: 3 with the default page size, and 4 after a size of 2500 is passed.
  // Opening a missing file stops the script, so "not here" never prints and the status is 1.
  EXPECT_EQ(r.out, "3 line6\nline11 line1\n4\n");
  EXPECT_NE(r.err.find("Cannot open file"), std::string::npos) << r.err;
}

TEST(AppRunner, MatchSearchListCallsTheProcedureForEachItem) {
  WriteAppScript("search",
                 "function item(info) { echo(info.Items['\xE4\xB9\xA6\xE5\x90\x8D'] + ' ' + "
                 "info.Items['\xE5\x9C\xB0\xE5\x9D\x80']); }\r\n"
                 "var html = '<li><a href=/b/1/>One</a></li><li><a href=/b/2/>Two</a></li>';\r\n"
                 "var pattern = '<li><a href=(#\xE5\x9C\xB0\xE5\x9D\x80)>"
                 "(#\xE4\xB9\xA6\xE5\x90\x8D)</a></li>';\r\n"
                 "echo(MatchSearchList('item', html, 'http://s.example/q', pattern));\r\n"
                 "MatchSearchList('nothing', html, 'http://s.example/q', pattern);\r\n"
                 "echo('after a missing callback');\r\n");
  const CliResult r = RunApp("book", "search");
  // Each match calls the procedure with the named groups of the pattern. The relative href "/b/1/"
  // is resolved against the search URL, and the call returns the count 2. The missing callback
  // reports an error, and the script stops there, so its last echo never appears.
  EXPECT_EQ(r.out, "One http://s.example/b/1/\nTwo http://s.example/b/2/\n2\n");
  EXPECT_NE(r.err.find("cant find callback\xEF\xBC\x9Anothing\xEF\xBC\x8CPlease Check again."),
            std::string::npos)
      << r.err;
}

TEST(AppRunner, SqlFunctionsOnTheAppsDatabase) {
  // _path places the database under the app folder, so the file ends up in app/book/data.
  // sql_field(0) reads the first column of the current row.
  WriteAppScript("books",
                 "sql_connect(_path('data/books.db'));\r\n"
                 "sql_execute('create table book(title text)');\r\n"
                 "sql_execute('insert into book values(\\'Stars\\')');\r\n"
                 "sql_query('select title from book'); echo(sql_field(0));\r\n");
  const CliResult r = RunApp("book", "books");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Stars\n");
  EXPECT_TRUE(fs::is_regular_file(Home("app/book/data/books.db")));
}

}  // namespace
}  // namespace bv
