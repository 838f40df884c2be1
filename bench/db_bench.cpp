// bench-libs: bv_data
// 100,000 chapter rows (title, address, 5 KB of text) written into a new database by a script
// through the SQL functions, in transactions of 1,000 rows, and, in the same run, the same rows
// imported from a CSV file by the sqlite3 command-line tool. Rows per second and the ratio are
// printed at the end. BV_DB_BENCH_ROWS changes the number of rows.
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

int RowCount() {
  const char* rows = std::getenv("BV_DB_BENCH_ROWS");
  return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 100000;
}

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
  std::string text;
  const std::string line = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 chapter text, ";
  while (text.size() + line.size() <= 5000)
    text += line;
  return text;
}

constexpr const char* kCreate = "create table chapter(title text, address text, content text)";

void Fresh(const fs::path& db) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(db.string() + suffix);
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_exec(handle, kCreate, nullptr, nullptr, nullptr);
  sqlite3_close(handle);
}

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

// The script: the same rows the CSV file holds.
std::string InsertScript(const fs::path& db) {
  return "#language js\r\n"
         "sql_connect('" +
         db.string() +
         "');\r\n"
         "var text = '" +
         ChapterText() +
         "';\r\n"
         "var n = " +
         std::to_string(RowCount()) +
         ";\r\n"
         "for (var b = 0; b < n; b += 1000) {\r\n"
         "  sql_begin();\r\n"
         "  for (var i = b; i < b + 1000 && i < n; i++)\r\n"
         "    sql_execute('insert into chapter(title, address, content) values(' + "
         "sqlquot('Chapter ' + i) + ',' + sqlquot('http://example.com/book/1/' + i + '.html') + "
         "',' + sqlquot(text) + ')');\r\n"
         "  sql_commit();\r\n"
         "}\r\n"
         "echo(sql_last_error);\r\n";
}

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

double g_scriptSeconds = 0;
double g_toolSeconds = 0;

template <typename Pass>
void TimePasses(benchmark::State& state, double& secondsPerPass, const fs::path& db, Pass pass) {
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
  secondsPerPass = total / static_cast<double>(state.iterations());
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(RowCount()) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Chapters_ScriptSqlFunctions(benchmark::State& state) {
  bv::library::InstallFunctionLibrary();
  const fs::path db = Folder() / "script.db";
  const bv::UString source = bv::Utf8ToText(InsertScript(db));
  std::string errors;
  TimePasses(state, g_scriptSeconds, db, [&] {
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
BENCHMARK(BM_Chapters_ScriptSqlFunctions)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_Chapters_Sqlite3Tool(benchmark::State& state) {
  const fs::path db = Folder() / "tool.db";
  const std::string command =
      "sqlite3 " + db.string() + " \".import --csv " + CsvFile().string() + " chapter\"";
  TimePasses(state, g_toolSeconds, db, [&] {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  });
}
BENCHMARK(BM_Chapters_Sqlite3Tool)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_scriptSeconds > 0 && g_toolSeconds > 0) {
    const double rows = RowCount();
    std::printf("%d chapter rows: script %.0f rows/s, sqlite3 tool %.0f rows/s, script/tool %.2f\n",
                RowCount(), rows / g_scriptSeconds, rows / g_toolSeconds,
                g_toolSeconds / g_scriptSeconds);
  }
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
