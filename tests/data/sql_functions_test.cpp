/*
 * Runs small JavaScript scripts through the command-line runner against a SQLite file in the test
 * folder, then checks the script's output and sometimes the file itself. Run writes each script to
 * a new file that first defines `db` as the database path. It passes extra arguments as start
 * parameters and adds any error text to the result. Scalar reads one value from the same file with
 * the sqlite3 C API, so a test can check what a script wrote. kBooks is the shared setup script
 * for a five-row book table. Each test covers one group of sql_* functions: results without a
 * connection, cursor moves, bulk field reads, table details, row writes, transactions and cleanup
 * when the script ends.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/cli_harness.h"
#include "data/db_manage.h"

namespace bv {
namespace {

using testing::Cli;
using testing::CliFolder;

// Scripts run by brivet-run with the SQL functions; `db` is a database path in the test folder.
class SqlFunctions : public CliFolder {
 protected:
  // The script's output lines joined by "\n" (errors after "ERR:").
  std::string Run(const std::string& body, std::vector<std::string> params = {}) {
    // A new file each time: the runner caches scripts by path.
    const std::string file = Write("t" + std::to_string(++runs_) + ".js",
                                   "#language js\r\nvar db = '" + Path("a.db") + "';\r\n" + body);
    // The script path comes first; the extra values follow as further arguments, and the scripts
    // read them as start parameters.
    std::vector<std::string> args{file};
    args.insert(args.end(), params.begin(), params.end());
    auto r = Cli(args);
    std::string out = r.out;
    // Trailing newlines are dropped so expected strings need no final "\n", e.g. "open\n" becomes
    // "open".
    while (!out.empty() && out.back() == '\n')
      out.pop_back();
    // Error text, when present, follows the output after "\nERR:", so one string shows both what
    // ran and why it stopped.
    return r.err.empty() ? out : out + "\nERR:" + r.err;
  }
  // One value read with the sqlite3 C API.
  std::string Scalar(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(Path("a.db").c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    // Stays "(error)" when the statement does not prepare, e.g. for a missing table.
    std::string value = "(error)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      // No row, or a NULL first column (sqlite3_column_text returns null for SQL NULL), gives
      // "(null)". The text pointer is read before finalize, while it is still valid.
      value = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)
                  ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                  : "(null)";
    }
    sqlite3_finalize(stmt);
    // Closing here means the file is not held open by the test while the next script runs.
    sqlite3_close(db);
    return value;
  }

  // Numbers the script files t1.js, t2.js and so on, so no two runs share a path.
  int runs_ = 0;
};

// Connects, creates book with an autoincrement id, and inserts t1..t5 with n = 1..5. The C++ "\\'"
// becomes \' in the script, so for i = 1 the statement reads values('t1', 1).
constexpr const char* kBooks =
    "sql_connect(db);\r\n"
    "sql_execute('create table book(id integer primary key autoincrement, title text, n integer)');"
    "\r\n"
    "for (var i = 1; i <= 5; i++) sql_execute('insert into book(title, n) values(\\'t' + i + "
    "'\\', ' + i + ')');\r\n";

// Before any connection, each function gives an empty result: -1 from sql_query and the id
// functions, 0 counts, True for eof and bof, False for moves, transactions and close, and empty
// text. Even after sql_connect(':MEMORY:'), which prints empty, sql_query gives 0.
TEST_F(SqlFunctions, WithoutADatabaseEveryFunctionIsNeutral) {
  EXPECT_EQ(Run("echo(sql_query('select 1'));"
                "echo(sql_rowcount() + ' ' + sql_colcount() + ' ' + sql_eof() + ' ' + sql_bof());"
                "echo(sql_next() + ' ' + sql_first() + ' [' + sql_field(0) + sql_path() + ']');"
                "echo(sql_begin() + ' ' + sql_commit() + ' ' + sql_last_insert_id() + ' ' + "
                "sql_last_changed_row() + ' ' + sql_tableexists('x') + ' ' + sql_tablecount('x'));"
                "echo(sql_close() + ' ' + sql_close_query());"
                "echo('[' + sql_connect(':MEMORY:') + ']' + sql_query('select 1'));"),
            "-1\n0 0 True True\nFalse False []\nFalse False -1 -1 False 0\nFalse False\n[]0");
}

// A good query gives a positive value, with the cursor at row index 0. Column names come back
// upper-cased, and sql_field accepts the name. After the walk to eof, rowcount is 5 and sql_prior
// steps back to t5. A bad statement gives an empty result, and sql_last_error holds three
// CR-separated lines.
TEST_F(SqlFunctions, QueriesWalkTheCursorAndReportErrors) {
  EXPECT_EQ(Run(std::string(kBooks) +
                "var q = sql_query('select title, n from book order by id');\r\n"
                "echo(q > 0 ? 'q' : q);\r\n"
                "echo(sql_rowcount() + ' ' + sql_colname(0) + ' ' + sql_field('TITLE') + ' ' + "
                "sql_field(1) + ' ' + sql_countresult());\r\n"
                "while (!sql_eof()) sql_next();\r\n"
                "echo(sql_rowcount() + ' ' + sql_next() + ' ' + sql_prior() + ' ' + sql_field(0));"
                "\r\n"
                "sql_first(); echo(sql_bof() + ' ' + sql_last() + ' ' + sql_field('n'));\r\n"
                "echo(sql_query('select count(*) from book') > 0 ? sql_countresult() : 'no');\r\n"
                "echo('[' + sql_query('selec 1') + ']' + sql_rowcount());\r\n"
                "echo(sql_last_error);\r\n"),
            "q\n0 TITLE t1 1 0\n5 False True t5\nTrue True 5\n5\n[]0\n"
            "Could not prepare SQL statement.\rError [1]: SQL logic error.\r\"selec 1\": near "
            "\"selec\": syntax error");
  // A database named by the script: its bad statement is the script's error.
  const std::string out = Run("var h = sql_connect(db); sql_query('selec 1', h); echo('after');");
  // With the handle passed explicitly, the bad statement ends the script, so 'after' is never
  // echoed.
  EXPECT_EQ(out.find("after"), std::string::npos) << out;
  EXPECT_NE(out.find("ERR:"), std::string::npos);
  EXPECT_NE(out.find("syntax error"), std::string::npos);
}

// After three sql_next calls the cursor is on t4, so two rows are read. An array holding one empty
// string is filled from its start, while ['x'] keeps x and gets the values after it. The number 7
// comes back with length 5 after sql_first.
TEST_F(SqlFunctions, GetFieldsAppendsFromTheCursorOn) {
  EXPECT_EQ(Run(std::string(kBooks) +
                "sql_query('select title, n from book order by id');\r\n"
                "sql_next(); sql_next(); sql_next();\r\n"
                "var a = ['']; var b = ['x'];\r\n"
                "echo(sql_get_fields2(a, b));\r\n"
                "echo(a.length + ' ' + a[0] + ' ' + a[1] + ' ' + b.length + ' ' + b[0] + ' ' + "
                "b[2]);\r\n"
                "echo(sql_eof());\r\n"
                "var c = 7; sql_first(); echo(sql_get_fields1(c) + ' ' + c.length);\r\n"),
            "2\n2 t4 t5 3 x 5\nTrue\n5 5");
}

// The where clause gives 3 of 5 rows, and table names match in any case. sql_colexists needs every
// listed column: plain's untyped 'a' and an empty list both give False. sql_tabletruncate prints
// False, yet the count drops to 0 and the next insert gets id 1. The quoted text in
// sql_tableexists is read as a table name, not as SQL.
TEST_F(SqlFunctions, TableInformation) {
  EXPECT_EQ(Run(std::string(kBooks) +
                "sql_execute('create table plain(a, b text)');\r\n"
                "echo(sql_tablecount('book', 'n > 2') + ' ' + sql_tablecount('BOOK') + ' ' + "
                "sql_tablecount('absent'));\r\n"
                "echo(sql_colexists('book', 'title,n') + ' ' + sql_colexists('book', 'title,zz') + "
                "' ' + sql_colexists('plain', 'b') + ' ' + sql_colexists('plain', 'a') + ' ' + "
                "sql_colexists('book', ''));\r\n"
                "echo(sql_coltype('book', 'id') + ' ' + sql_coltype('book', 'title') + ' [' + "
                "sql_coltype('book', 'nope') + ']');\r\n"
                "echo(sql_gettablecreate('Plain'));\r\n"
                "echo(sql_tableexists('plain') + ' ' + sql_tableexists(\"plain' or '1'='1\"));\r\n"
                "echo(sql_tabletruncate('book'));\r\n"
                "echo(sql_tablecount('book'));\r\n"
                "sql_execute(\"insert into book(title) values('again')\");\r\n"
                "echo(sql_last_insert_id());\r\n"),
            "3 5 0\nTrue False True False False\ninteger string []\n"
            "CREATE TABLE plain(a, b text)\nTrue False\nFalse\n0\n1");
}

// The start parameters are a title with SQL in it, n=null and a column name holding a double
// quote. The table name holds a space and a double quote too. sql_insert with true prints 1,
// without it 0, and sql_replace 0. Each of the three calls adds a row.
TEST_F(SqlFunctions, RowsAreWrittenWithBoundValuesAndQuotedNames) {
  // The start parameters arrive as _Request, a TInfo whose keys become columns.
  const std::string evil = "x'); drop table book; --";
  EXPECT_EQ(
      Run("sql_connect(db);\r\n"
          "sql_execute('create table \"odd \"\"name\"(title text, n text, \"a\"\"b\" text)');\r\n"
          "echo(sql_insert('odd \"name', _Request, true));\r\n"
          "echo(sql_insert('odd \"name', _Request));\r\n"
          "echo(sql_replace('odd \"name', _Request));\r\n"
          "echo(sql_tablecount('odd \"name'));\r\n"
          "echo('[' + sql_last_error + ']');\r\n",
          {"title=" + evil, "n=null", "a\"b=q"}),
      "1\n0\n0\n3\n[]");
  // All three rows hold the title text exactly as given, so it was bound as a value.
  EXPECT_EQ(
      Scalar("select count(*) from \"odd \"\"name\" where title = 'x''); drop table book; --'"),
      "3");
  // sql_replace writes the text null as SQL NULL, sql_insert as text.
  EXPECT_EQ(Scalar("select group_concat(typeof(n)) from \"odd \"\"name\""), "text,text,null");
  // The third row, from sql_replace, filled the quoted column a"b.
  EXPECT_EQ(Scalar("select \"a\"\"b\" from \"odd \"\"name\" where rowid = 3"), "q");
}

// sql_fetch returns the current row without moving the cursor (rowcount stays 0). sql_get returns
// the remaining two rows and leaves eof True. Both row forms can be passed back to sql_insert.
TEST_F(SqlFunctions, UpdateFetchAndGetCarryRowObjects) {
  EXPECT_EQ(Run(std::string(kBooks) +
                    "sql_execute('create table copy(title text, n integer)');\r\n"
                    "echo(sql_update('book', _Request, 'id=3'));\r\n"
                    "sql_query('select title, n from book where id = 3');\r\n"
                    "var row = sql_fetch();\r\n"
                    "echo(sql_rowcount());\r\n"  // the cursor did not move
                    "sql_insert('copy', row);\r\n"
                    "sql_query('select title, n from book where id > 3 order by id');\r\n"
                    "var rows = sql_get();\r\n"
                    "echo(rows.length + ' ' + sql_eof());\r\n"
                    "for (var i = 0; i < rows.length; i++) sql_insert('copy', rows[i]);\r\n"
                    "echo(sql_tablecount('copy'));\r\n",
                {"title=it's", "n=9"}),
            "6\n0\n2 True\n3");  // 6: the changes since the connection opened
  // copy holds the updated row 3 first, then rows 4 and 5.
  EXPECT_EQ(Scalar("select group_concat(title || ':' || n, ',') from copy"), "it's:9,t4:4,t5:5");
}

// Scripts build TInfo objects to update and insert rows; fetched rows come back as TInfo with
// upper-case keys. A null value reads back empty, e.g. the new row's N. For repeated column names,
// a later non-empty value wins: X stays 'a' and Y ends as 'c'. sql_fetch(-1) still returns the
// current row, while 987654 gives an empty X.
TEST_F(SqlFunctions, RowsAreTInfoTablesBothWays) {
  EXPECT_EQ(Run(std::string(kBooks) +
                "var t = new TInfo(); t['title'] = \"it's\"; t['n'] = 5;\r\n"
                "echo(sql_update('book', t, 'id=3'));\r\n"
                "var u = new TInfo(); u['title'] = 'new'; u['n'] = null;\r\n"
                "echo(sql_insert('book', u, true));\r\n"
                "sql_query('select id, title, n from book where id >= 3 order by id');\r\n"
                "var row = sql_fetch();\r\n"
                "echo(row.Count + ' ' + row['ID'] + ' ' + row['TITLE'] + ' ' + row['N']);\r\n"
                "var rows = sql_get();\r\n"
                "echo(rows.length + ' ' + rows[2]['TITLE'] + ' [' + rows[3]['N'] + ']');\r\n"
                // Columns of equal name: an empty value does not replace a filled one.
                "sql_query(\"select 'a' as x, '' as x, 'b' as y, '' as y, 'c' as y\");\r\n"
                "var same = sql_fetch(); echo(same['X'] + same['Y']);\r\n"
                "echo(sql_fetch(-1)['X'] + '|' + sql_fetch(987654)['X'] + '|');\r\n"),
            "6\n6\n3 3 it's 5\n4 t5 []\nac\na||");
}

TEST_F(SqlFunctions, TransactionsConnectionsAndStatementFiles) {
  // A statement file with one statement per CRLF line; the line starting with # is not run.
  Write("s.sql",
        "create table f(a text);\r\n# insert into f values('no');\r\ninsert into f "
        "values('yes');\r\n");
  // Passing a file path to sql_execute runs its statements. A second sql_begin on the same
  // database, named by path, prints False, as does a second sql_commit. The error on the second
  // connection only sets sql_last_error, and the script goes on. Closing by path works once; the
  // next close prints False.
  EXPECT_EQ(Run("var h = sql_connect(db);\r\n"
                "sql_execute('" +
                Path("s.sql") +
                "');\r\n"
                "echo(sql_begin() + ' ' + sql_begin(db));\r\n"
                "sql_execute(\"insert into f values('in')\");\r\n"
                "echo(sql_commit(h) + ' ' + sql_commit());\r\n"
                "echo(sql_tablecount('f'));\r\n"
                "var other = sql_connect(db);\r\n"
                "echo(sql_path(other) == db);\r\n"
                "sql_execute('insert into missing values(1)', other);\r\n"
                "echo(posex('no such table', sql_last_error) > 0);\r\n"
                "echo(sql_close(other) + ' ' + sql_close(db) + ' ' + sql_close(db));\r\n"),
            "True False\nTrue False\n2\nTrue\nTrue\nTrue True False");
  // Only 'yes' from the file and 'in' from the committed transaction are there.
  EXPECT_EQ(Scalar("select group_concat(a) from f"), "yes,in");
}

TEST_F(SqlFunctions, ConnectionsCloseWhenTheScriptEnds) {
  // The connection count before the run; both connections the script opens must be gone when it
  // ends.
  const size_t before = TBvDBManage::Instance().Count();
  EXPECT_EQ(Run("sql_connect(db); sql_connect(db); sql_execute('create table t(a)'); "
                "sql_begin(); sql_execute('insert into t values(1)'); echo('open');"),
            "open");
  EXPECT_EQ(TBvDBManage::Instance().Count(), before);
  // The transaction left open by the script was rolled back.
  EXPECT_EQ(Scalar("select count(*) from t"), "0");
}

}  // namespace
}  // namespace bv
