// bench-libs: bv_data
// 100,000 chapter rows (title, address, 5 KB of text) written into a new database by a script
// through the SQL functions, in transactions of 1,000 rows: as TInfo rows with sql_insert, and as
// statements built with sqlquot for sql_execute. In the same run the sqlite3 command-line tool
// imports the same rows from a CSV file. Rows per second and the ratios are printed at the end.
// BV_DB_BENCH_ROWS changes the number of rows. The disk is shared with whatever else runs, so
// compare with --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/sql_functions.h"
#include "library/function_library.h"
#include "platform/ui_thread.h"
#include "script/runner.h"

namespace {

namespace fs = std::filesystem;

// A missing, zero, negative or non-numeric BV_DB_BENCH_ROWS gives 100000 rows, since atoi yields 0
// for text it cannot read. For example, "2500" gives 2500 and "-5" gives 100000.
int RowCount() {
  const char* rows = std::getenv("BV_DB_BENCH_ROWS");
  return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 100000;
}

// This is one directory per process, named by its pid, created on the first call; the static makes
// every later call return the same path. The databases and the CSV file live here, and main
// removes it after the run.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / ("bv_db_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return folder;
}

// The chapter text: 5 KB of UTF-8, Chinese and ASCII.
std::string ChapterText() {
  // A line is 24 bytes (9 bytes of three-byte UTF-8 characters, then 15 ASCII), so the loop stops
  // at 208 lines: 4992 bytes. The text holds commas but no quote or backslash, which matters
  // because it is pasted inside single quotes in the script.
  std::string text;
  const std::string line = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 chapter text, ";
  while (text.size() + line.size() <= 5000)
    text += line;
  return text;
}

constexpr const char* kCreate = "create table chapter(title text, address text, content text)";

// Each pass starts from an empty file, so its side files go too. The table is created beforehand
// because the sqlite3 tool's .import into a table that does not exist takes the first CSV row as
// column names, which would leave one row short.
void Fresh(const fs::path& db) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(db.string() + suffix);
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_exec(handle, kCreate, nullptr, nullptr, nullptr);
  sqlite3_close(handle);
}

// Returns -1 when the query cannot be prepared or stepped, for example with no table. That never
// equals RowCount, so the pass is flagged.
long long CountRows(const fs::path& db) {
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_stmt* stmt = nullptr;
  long long rows = -1;
  if (sqlite3_prepare_v2(handle, "select count(*) from chapter", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    rows = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return rows;
}

// A script writing the same rows the CSV file holds; `insert` writes row i.
std::string InsertScript(const fs::path& db, const std::string& insert) {
  // Rows go in batches of 1000, each between sql_begin and sql_commit. The i < n test trims the
  // last batch: n = 2500 gives 0-999, 1000-1999 and 2000-2499. The echoed sql_last_error reaches
  // OnMessage.
  return "#language js\r\n"
         "sql_connect('" +
         db.string() +
         "');\r\n"
         "var text = '" +
         ChapterText() +
         "';\r\n"
         "var row = new TInfo();\r\n"
         "var n = " +
         std::to_string(RowCount()) +
         ";\r\n"
         "for (var b = 0; b < n; b += 1000) {\r\n"
         "  sql_begin();\r\n"
         "  for (var i = b; i < b + 1000 && i < n; i++) {\r\n" +
         insert +
         "  }\r\n"
         "  sql_commit();\r\n"
         "}\r\n"
         "echo(sql_last_error);\r\n";
}

// One TInfo object is reused; its three fields are overwritten for each row before sql_insert.
constexpr const char* kInsertRow =
    "    row['title'] = 'Chapter ' + i;\r\n"
    "    row['address'] = 'http://example.com/book/1/' + i + '.html';\r\n"
    "    row['content'] = text;\r\n"
    "    sql_insert('chapter', row);\r\n";

// Each row becomes a full insert statement, with every value quoted through sqlquot.
constexpr const char* kExecuteStatement =
    "    sql_execute('insert into chapter(title, address, content) values(' + "
    "sqlquot('Chapter ' + i) + ',' + sqlquot('http://example.com/book/1/' + i + '.html') + "
    "',' + sqlquot(text) + ')');\r\n";

// The file is written once per process, on the first call, which happens while the command string
// is built, outside the timed pass. Only the content is quoted because only it holds commas. Row i
// matches the script's row i.
fs::path CsvFile() {
  static const fs::path file = [] {
    fs::path csv = Folder() / "rows.csv";
    std::ofstream out(csv, std::ios::binary);
    const std::string text = ChapterText();
    for (int i = 0; i < RowCount(); ++i) {
      out << "Chapter " << i << ",http://example.com/book/1/" << i << ".html,\"" << text << "\"\n";
    }
    return csv;
  }();
  return file;
}

// Totals are summed over repetitions. PerPass gives 0 when nothing ran, which main reads as no
// figure.
struct Timing {
  double seconds = 0;
  double passes = 0;
  double PerPass() const { return passes > 0 ? seconds / passes : 0; }
};
Timing g_rows;
Timing g_statements;
Timing g_tool;

// Recreating the database and counting rows stay outside the measured time. Only pass() is timed
// and reported through SetIterationTime, which the benchmarks' UseManualTime reads.
template <typename Pass>
void TimePasses(benchmark::State& state, Timing& secondsPerPass, const fs::path& db, Pass pass) {
  double total = 0;
  for (auto _ : state) {
    Fresh(db);
    const auto start = std::chrono::steady_clock::now();
    pass();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (CountRows(db) != RowCount()) state.SkipWithError("rows missing");
  }
  // Summed over repetitions (run them interleaved with the tool's for a fair ratio).
  secondsPerPass.seconds += total;
  secondsPerPass.passes += static_cast<double>(state.iterations());
  // With 2 iterations of 100000 rows, 200000 rows are divided by the benchmark's time.
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(RowCount()) * state.iterations(), benchmark::Counter::kIsRate);
}

// The source is built once; each pass gets a new runner. OnRegister is set before StartRunner so
// the SQL functions exist when the script starts. Messages from every pass pile up in errors,
// which is checked after all passes.
void RunScript(benchmark::State& state, Timing& secondsPerPass, const char* name,
               const char* insert) {
  bv::library::InstallFunctionLibrary();
  const fs::path db = Folder() / name;
  const bv::UString source = bv::Utf8ToText(InsertScript(db, insert));
  std::string errors;
  TimePasses(state, secondsPerPass, db, [&] {
    auto runner = bv::TDoScript::Create(source);
    runner->OnRegister = [](bv::TDoScript& owner, bv::script::Interpreter& script) {
      bv::RegisterSqlFunctions(owner, script);
    };
    runner->OnMessage = [&](bv::TDoScript&, const bv::UString& text, bv::TDoScript::MessageKind) {
      errors += bv::TextToUtf8(text);
    };
    runner->StartRunner();
    runner->WaitEnded();
  });
  if (!errors.empty()) state.SkipWithError(errors.c_str());
}

void BM_Chapters_ScriptInsertRows(benchmark::State& state) {
  RunScript(state, g_rows, "rows.db", kInsertRow);
}
BENCHMARK(BM_Chapters_ScriptInsertRows)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_Chapters_ScriptExecuteStatements(benchmark::State& state) {
  RunScript(state, g_statements, "statements.db", kExecuteStatement);
}
BENCHMARK(BM_Chapters_ScriptExecuteStatements)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(2);

// The tool's time includes starting the sqlite3 process for each pass.
void BM_Chapters_Sqlite3Tool(benchmark::State& state) {
  const fs::path db = Folder() / "tool.db";
  const std::string command =
      "sqlite3 " + db.string() + " \".import --csv " + CsvFile().string() + " chapter\"";
  TimePasses(state, g_tool, db, [&] {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  });
}
BENCHMARK(BM_Chapters_Sqlite3Tool)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

// Ratios are tool time over script time: a tool pass of 10 s against a script pass of 20 s prints
// 5000 rows/s and 0.50 of the tool. Nothing is printed unless the tool benchmark ran.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double rows = RowCount();
  const double tool = g_tool.PerPass();
  if (tool > 0) {
    std::printf("%d chapter rows: sqlite3 tool %.0f rows/s\n", RowCount(), rows / tool);
    for (auto [name, timing] : {std::pair{"sql_insert of TInfo rows", g_rows.PerPass()},
                                std::pair{"sql_execute of statements", g_statements.PerPass()}}) {
      if (timing > 0)
        std::printf("  script, %s: %.0f rows/s, %.2f of the tool\n", name, rows / timing,
                    tool / timing);
    }
  }
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
