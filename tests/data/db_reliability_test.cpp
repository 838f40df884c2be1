// A writer killed with SIGKILL loses no committed row and leaves no damage; twenty script threads
// writing one database at once see no "database is locked".
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "data/db_conn.h"
#include "data/sql_functions.h"
#include "db_fixture.h"
#include "engine/convert.h"
#include "platform/ui_thread.h"
#include "script/runner.h"

namespace bv {
namespace {

using testing::DbFolder;

// Opens its own sqlite3 connection, independent of TBvDBConn, and returns the first column of the
// first row as text. It returns "(error)" when preparing fails or no row comes back, and "(null)"
// for NULL.
std::string Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::string value = "(error)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    value = text ? reinterpret_cast<const char*>(text) : "(null)";
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

// Writes rows for ever: single statements and transactions of ten, each 5 KB of text. After
// every commit the committed ids go down the pipe.
[[noreturn]] void WriteUntilKilled(const std::string& path, int pipeOut, int64_t firstId) {
  // Runs in the forked child. Exit code 2 means an insert failed and 3 means the pipe write
  // failed, so the parent's status check can tell either from the kill.
  TBvDBConn db(Utf8ToText(path), -1);
  const UString text(5000, u'\u7ae0');
  int64_t id = firstId;
  auto report = [&](int64_t from, int64_t to) {
    std::string line;
    for (int64_t i = from; i <= to; ++i)
      line += std::to_string(i) + "\n";
    if (write(pipeOut, line.data(), line.size()) < 0) _exit(3);
  };
  for (;;) {
    if (!db.ExecBound(u"insert into c(id, t) values(?, ?)", {script::FormatInt(id), text}).empty())
      _exit(2);
    // An id is reported only after its single insert or its ten-row commit has returned. Every
    // reported id must therefore survive the kill.
    report(id, id);
    ++id;
    db.BeginTransaction();
    for (int i = 0; i < 10; ++i) {
      if (!db.ExecBound(u"insert into c(id, t) values(?, ?)", {script::FormatInt(id + i), text})
               .empty())
        _exit(2);
    }
    db.Commit();
    report(id, id + 9);
    id += 10;
  }
}

// The table is created, and its connection closed by the scope, before any fork, so no child
// inherits an open connection.
TEST_F(DbFolder, KilledWriterLosesNoCommittedRow) {
  const std::string path = File("k.db");
  {
    TBvDBConn db(Utf8ToText(path), -1);
    db.Exec(u"create table c(id integer primary key, t text)");
  }
  std::set<int64_t> committed;
  int64_t nextId = 1;
  // Killed at different points of its work, three times over the same file.
  for (int stopAfter : {150, 777, 1500}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteUntilKilled(path, fds[1], nextId);
    }
    // The parent closes its copy of the write end, so read returns 0 once the child is dead.
    close(fds[1]);
    std::string buffer;
    size_t seen = 0;
    char chunk[4096];
    bool killed = false;
    for (;;) {
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;  // the child is gone and its end closed
      buffer.append(chunk, static_cast<size_t>(n));
      // Lines are counted over the whole buffer, and SIGKILL is sent only once, when the count
      // first reaches stopAfter.
      seen = std::count(buffer.begin(), buffer.end(), '\n');
      if (!killed && seen >= static_cast<size_t>(stopAfter)) {
        kill(child, SIGKILL);
        killed = true;
      }
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Death by SIGKILL is the only accepted end. Exit code 2 or 3 fails the test with the status.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer failed: " << status;
    size_t start = 0;
    // Each complete line is one reported id. A trailing piece without a newline is skipped.
    while (start < buffer.size()) {
      const size_t end = buffer.find('\n', start);
      if (end == std::string::npos) break;
      const int64_t id = std::stoll(buffer.substr(start, end - start));
      committed.insert(id);
      nextId = std::max(nextId, id + 1);
      start = end + 1;
    }
    // Rows written after the last report may or may not be there; the next round starts after.
    nextId =
        std::max<int64_t>(nextId, std::stoll(Query(path, "select ifnull(max(id),0) from c")) + 1);
    EXPECT_EQ(Query(path, "pragma integrity_check"), "ok");
    // WAL mode is a setting kept in the file, so this shows the file was left in WAL mode.
    EXPECT_EQ(Query(path, "pragma journal_mode"), "wal");
    const std::string present =
        Query(path, "select count(*) from c where id <= " + std::to_string(*committed.rbegin()));
    // Every reported id is there (the ids are unique, so counting the range is enough as long
    // as no id in it is missing).
    std::string missing;
    // Checks each reported id one by one and stops at the first one that is missing.
    for (int64_t id : committed) {
      if (Query(path, "select count(*) from c where id = " + std::to_string(id)) != "1") {
        missing = std::to_string(id);
        break;
      }
    }
    EXPECT_EQ(missing, "") << "a committed row is gone";
    EXPECT_GE(std::stoll(present), static_cast<long long>(committed.size()));
  }
}

// Twenty runners each insert 10 transactions of 20 rows from the t=row, k=1 parameters, then 50
// single rows with k = 2. That gives 20 * 200 rows with k = 1 and 20 * 50 rows with k = 2. Each
// runner must echo "[]", meaning no begin or commit failed and sql_last_error is empty.
TEST_F(DbFolder, TwentyScriptThreadsWriteOneDatabaseWithoutLockErrors) {
  HeadlessUiLoop loop;
  InstallUi(&loop);
  const std::string source =
      "#language js\r\n"
      "var db = '" +
      File("m.db") +
      "';\r\n"
      "sql_connect(db);\r\n"
      "sql_execute('create table if not exists c(id integer primary key, t text, k integer)');\r\n"
      "var failures = '';\r\n"
      "for (var b = 0; b < 10; b++) {\r\n"
      "  if (!sql_begin()) failures = failures + ' begin:' + sql_last_error;\r\n"
      "  for (var i = 0; i < 20; i++) sql_insert('c', _Request);\r\n"
      "  if (!sql_commit()) failures = failures + ' commit';\r\n"
      "  sql_query('select count(*) from c'); sql_close_query();\r\n"
      "}\r\n"
      "for (var i = 0; i < 50; i++) sql_execute(\"insert into c(t, k) values('x', 2)\");\r\n"
      "echo('[' + failures + sql_last_error + ']');\r\n";
  std::vector<std::shared_ptr<TDoScript>> runners;
  std::vector<UString> output;
  for (int i = 0; i < 20; ++i) {
    auto runner = TDoScript::Create(Utf8ToText(source));
    runner->Params = {script::Value(u"t"), script::Value(u"row"), script::Value(u"k"),
                      script::Value(u"1")};
    // Each runner's interpreter gets the SQL functions when it is set up.
    runner->OnRegister = [](TDoScript& owner, script::Interpreter& in) {
      RegisterSqlFunctions(owner, in);
    };
    runner->OnMessage = [&](TDoScript&, const UString& text, TDoScript::MessageKind) {
      output.push_back(text);
    };
    runners.push_back(runner);
  }
  for (auto& runner : runners)
    runner->StartRunner();
  const int64_t deadline = TickCount() + 120000;
  // The wait stops once every runner has ended, or once the deadline passes while one is still
  // running. In that second case the output count check below fails.
  loop.RunUntil([&] {
    for (auto& runner : runners)
      if (!runner->Ended()) return TickCount() > deadline;
    return true;
  });
  // The loop is uninstalled before it goes out of scope.
  InstallUi(nullptr);
  ASSERT_EQ(output.size(), 20u);
  for (const UString& text : output)
    EXPECT_EQ(text, u"[]");
  EXPECT_EQ(Query(File("m.db"), "select count(*) from c where k = 1"), std::to_string(20 * 200));
  EXPECT_EQ(Query(File("m.db"), "select count(*) from c where k = 2"), std::to_string(20 * 50));
  EXPECT_EQ(Query(File("m.db"), "pragma integrity_check"), "ok");
}

}  // namespace
}  // namespace bv
