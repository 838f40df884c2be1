/*
 * Tests the TBvDBManage registry of connections and queries, and TBvDBConn statements, errors,
 * transactions and result cursors, on database files in a per-test temporary folder. The fixture
 * keeps one registry per test. Open connects under an owner key and looks the connection up by its
 * handle. Handles, owner keys and paths are the three ways connections and queries are found and
 * closed, and the tests check each of them, along with the exact error texts.
 */
#include "data/db_manage.h"

#include <gtest/gtest.h>

#include "data/sqlite_error.h"
#include "db_fixture.h"

namespace bv {
namespace {

using testing::DbFolder;

class DbManage : public DbFolder {
 protected:
  // Every connection is closed before the base class removes the folder, so no open database file
  // remains inside it.
  void TearDown() override {
    registry_.CloseAll();
    DbFolder::TearDown();
  }
  // The owner key defaults to 7, and QueriesBelongToTheirConnectionAndOwner passes its own key.
  std::shared_ptr<TBvDBConn> Open(const std::string& name, int32_t owner = 7) {
    return registry_.Find(registry_.Connect(FileText(name), false, owner));
  }
  int Rows(TBvDBConn& c, UStringView sql) { return c.Query(sql)->RowCount(); }

  TBvDBManage registry_;
};

// Unshared connects give a new handle each time, even for the same path. A shared connect returns
// the first handle for that path. A path in a missing folder gives -1 and is not counted, so Count
// is 3: first, second and third.
TEST_F(DbManage, ConnectSharesOnlyWhenAskedAndFindsByTheNormalPath) {
  const UString path = FileText("a.db");
  const int32_t first = registry_.Connect(path, false, 1);
  const int32_t second = registry_.Connect(path, false, 1);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(registry_.Connect(path, true, -1), first);
  EXPECT_EQ(registry_.FindByPath(path), first);
  // A connection opened under another spelling of the path is not found by path.
  const UString dotted = FileText(".") + u"/a.db";
  const int32_t third = registry_.Connect(dotted, false, 1);
  ASSERT_GT(third, 0);
  EXPECT_EQ(registry_.FindByPath(dotted), first);  // made absolute: the plain spelling
  EXPECT_EQ(registry_.Connect(FileText("no/such/folder/x.db"), false, 1), -1);
  EXPECT_EQ(registry_.Count(), 3u);
}

TEST_F(DbManage, OpenFailureText) {
  try {
    // The constructor throws on open failure. The message quotes the path and then appends
    // SQLite's own text.
    TBvDBConn c(FileText("missing/x.db"), -1);
    FAIL() << "opened";
  } catch (const ESQLiteError& e) {
    EXPECT_EQ(e.Message(), u"Failed to open database \"" + FileText("missing/x.db") +
                               u"\" : unable to open database file");
  }
}

// Close accepts either a handle written in decimal or a path, and returns false when nothing
// matched, including a second close of the same path. CloseOwnedBy closes every connection under
// that key, and returns true only if it closed at least one.
TEST_F(DbManage, CloseByHandleOrPathAndByOwner) {
  const UString path = FileText("a.db");
  const int32_t h = registry_.Connect(path, false, 1);
  EXPECT_FALSE(registry_.Close(u"999999"));
  EXPECT_TRUE(registry_.Close(AsciiToText(std::to_string(h))));
  EXPECT_EQ(registry_.Find(h), nullptr);
  registry_.Connect(path, false, 1);
  EXPECT_TRUE(registry_.Close(path));
  EXPECT_FALSE(registry_.Close(path));

  for (const char* name : {"x.db", "y.db", "z.db"})
    registry_.Connect(FileText(name), false, 42);
  const int32_t other = registry_.Connect(FileText("w.db"), false, 43);
  EXPECT_TRUE(registry_.CloseOwnedBy(42));
  EXPECT_FALSE(registry_.CloseOwnedBy(42));
  EXPECT_EQ(registry_.Count(), 1u);
  EXPECT_NE(registry_.Find(other), nullptr);
}

// A query is closed only with its connection's owner key (5 here) or with -1. An unknown
// connection handle gives no query.
TEST_F(DbManage, QueriesBelongToTheirConnectionAndOwner) {
  auto c = Open("q.db", 5);
  c->Exec(u"create table t(a integer); insert into t values(1); insert into t values(2);");
  auto table = registry_.OpenQuery(c->Handle(), u"select a from t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(registry_.FindQuery(table->Handle()), table);
  EXPECT_EQ(registry_.OpenQuery(123456, u"select 1"), nullptr);
  EXPECT_FALSE(registry_.CloseQuery(table->Handle(), 6));  // another thread's key
  EXPECT_TRUE(registry_.CloseQuery(table->Handle(), 5));
  EXPECT_EQ(registry_.FindQuery(table->Handle()), nullptr);
  auto again = registry_.OpenQuery(c->Handle(), u"select a from t");
  EXPECT_TRUE(registry_.CloseQuery(again->Handle(), -1));  // a page may close any
  EXPECT_FALSE(registry_.CloseQuery(-1, -1));
  // Closing the connection frees its results.
  auto kept = registry_.OpenQuery(c->Handle(), u"select a from t");
  const int32_t keptHandle = kept->Handle();
  // Dropping the test's reference leaves the result held only by the registry, which closing the
  // connection then frees.
  kept.reset();
  registry_.Close(c->Path());
  EXPECT_EQ(registry_.FindQuery(keptHandle), nullptr);
}

// The message has three parts separated by CR: the stage, then "Error [code]" with SQLite's text
// (1 and 19 here), then the quoted SQL with the detail.
TEST_F(DbManage, StatementErrorText) {
  auto c = Open("e.db");
  try {
    c->Query(u"selec 1");
    FAIL();
  } catch (const ESQLiteError& e) {
    EXPECT_EQ(e.Message(),
              u"Could not prepare SQL statement.\rError [1]: SQL logic error.\r\"selec 1\": near "
              u"\"selec\": syntax error");
  }
  c->Exec(u"create table u(a unique)");
  c->Exec(u"insert into u values(1)");
  try {
    c->Exec(u"insert into u values(1)");
    FAIL();
  } catch (const ESQLiteError& e) {
    EXPECT_EQ(e.Message(),
              u"Error executing SQL statement.\rError [19]: constraint failed.\r\"insert into u "
              u"values(1)\": UNIQUE constraint failed: u.a");
  }
}

// ExecFile returns empty text on success. A BOM is skipped, lines starting with "#" are not run,
// and TableExists ignores case. A missing file also returns empty text.
TEST_F(DbManage, StatementFilesSkipCommentsAndKeepEveryCharacter) {
  auto c = Open("f.db");
  // CR LF lines: the second statement is a comment.
  const std::string crlf = Write("a.sql",
                                 "\xEF\xBB\xBF"
                                 "create table t(a text);\r\n"
                                 "# insert into t values('x');\r\n");
  EXPECT_EQ(TBvDBManage::ExecFile(*c, Utf8ToText(crlf)), u"");
  EXPECT_TRUE(c->TableExists(u"T"));
  EXPECT_EQ(Rows(*c, u"select * from t"), 0);
  // LF lines, text outside any narrow code page, a last statement without ";".
  const std::string lf =
      Write("b.sql",
            "insert into t values('\xE5\xA4\xB4\xE5\x8F\x91 \xF0\x9F\x93\x96');\n"
            "insert into t values('b')");
  TBvDBManage::ExecFile(*c, Utf8ToText(lf));
  auto table = c->Query(u"select a from t order by rowid");
  ASSERT_EQ(table->RowCount(), 2);
  // The UTF-8 in the file arrives unchanged, including a character outside the Basic Multilingual
  // Plane, which takes two UTF-16 units.
  EXPECT_EQ(table->FieldText(0), u"\u5934\u53d1 \U0001F4D6");
  EXPECT_EQ(TBvDBManage::ExecFile(*c, FileText("none.sql")), u"");
}

// ExecRetry returns the error text instead of throwing. One row is left, showing the insert that
// succeeded was not repeated.
TEST_F(DbManage, FailedStatementsAreNotRepeatedAndLeaveNoTransactionOpen) {
  auto c = Open("r.db");
  c->Exec(u"create table t(a unique)");
  // The first insert succeeded: retrying the second must not run it again.
  const UString error = c->ExecRetry(u"insert into t values(1); insert into t values(1);");
  EXPECT_NE(error.find(u"UNIQUE constraint failed"), UString::npos);
  EXPECT_EQ(Rows(*c, u"select * from t"), 1);
  // A text that opens a transaction and then fails: the transaction is rolled back.
  EXPECT_NE(c->ExecRetry(u"begin; insert into t values(2); insert into missing values(3);"), u"");
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(Rows(*c, u"select * from t"), 1);
  // Inside a transaction of the caller's, only the failed statement is undone.
  c->BeginTransaction();
  // Inside the caller's transaction, a failed bound statement returns error text but leaves the
  // transaction open. Commit then keeps 1 + 1 = 2 rows.
  EXPECT_EQ(c->ExecBound(u"insert into t values(?)", {u"5"}), u"");
  EXPECT_NE(c->ExecBound(u"insert into t values(?)", {u"5"}), u"");
  EXPECT_TRUE(c->InTransaction());
  try {
    c->BeginTransaction();
    FAIL();
  } catch (const ESQLiteError& e) {
    EXPECT_EQ(e.Message(), u"Transaction already open");
  }
  c->Commit();
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(Rows(*c, u"select * from t"), 2);
}

// The inner scope releases the first object before the file is reopened. Closing with a
// transaction open discards the uncommitted insert, so 0 rows remain.
TEST_F(DbManage, ClosingRollsBackAnOpenTransaction) {
  {
    auto c = Open("t.db");
    c->Exec(u"create table t(a)");
    c->BeginTransaction();
    c->Exec(u"insert into t values(1)");
    registry_.Close(c->Path());
  }
  auto c = Open("t.db");
  EXPECT_EQ(Rows(*c, u"select * from t"), 0);
  EXPECT_FALSE(c->InTransaction());
}

// Types follow the declared type: integer and boolean read as kInteger, real and numeric as
// kFloat, varchar as kText and blob as kBlob. The undeclared u takes its type from the first row's
// 2.25. Column names come back upper-case, names are matched without case and the blob x'6869'
// reads as "hi".
TEST_F(DbManage, ResultTypesCursorAndFieldTexts) {
  auto c = Open("c.db");
  c->Exec(
      u"create table t(i integer, b boolean, f real, n numeric, s varchar(9), x blob, u);"
      u"insert into t values(7, 1, 1.5, 2, 'it''s', x'6869', 2.25);"
      u"insert into t values(-3, 0, 0.1, null, null, null, 'w');");
  auto t = c->Query(u"select * from t order by rowid");
  const ColumnType expected[] = {ColumnType::kInteger, ColumnType::kInteger, ColumnType::kFloat,
                                 ColumnType::kFloat,   ColumnType::kText,    ColumnType::kBlob,
                                 ColumnType::kFloat};  // u: the first row's value
  ASSERT_EQ(t->ColumnCount(), 7);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(t->Type(i), expected[i]) << i;
  EXPECT_EQ(t->ColumnName(6), u"U");
  EXPECT_EQ(t->FieldText(u"i"), u"7");
  EXPECT_EQ(t->FieldText(u"F"), u"1.5");
  EXPECT_EQ(t->FieldText(u"s"), u"it's");
  EXPECT_EQ(t->FieldText(u"x"), u"hi");
  // The cursor starts at row 0, where Prior fails. The second Next still returns true while moving
  // onto the end, setting Eof with Row 2. Only a third Next returns false.
  EXPECT_TRUE(t->Bof());
  EXPECT_FALSE(t->Prior());
  EXPECT_TRUE(t->Next());
  EXPECT_EQ(t->FieldText(0), u"-3");
  EXPECT_EQ(t->FieldText(u"f"), u"0.1");
  EXPECT_EQ(t->FieldText(u"s"), u"");  // NULL
  EXPECT_TRUE(t->Next());              // onto the end
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->Row(), 2);
  EXPECT_FALSE(t->Next());
  // Runs a read and returns the ESQLiteError text, or "no error" when nothing was thrown.
  auto message = [&](auto read) {
    try {
      read();
    } catch (const ESQLiteError& e) {
      return e.Message();
    }
    return UString(u"no error");
  };
  EXPECT_EQ(message([&] { t->FieldText(0); }), u"Table is at End of File");
  EXPECT_TRUE(t->Last());
  EXPECT_EQ(t->Row(), 1);
  EXPECT_EQ(message([&] { t->FieldText(u"nope"); }), u"Field not found in dataset: nope");
  // An empty result fails First and Last, is at Eof at once and reports a message of its own for
  // field reads.
  auto empty = c->Query(u"select i from t where 0");
  EXPECT_FALSE(empty->First());
  EXPECT_FALSE(empty->Last());
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(message([&] { empty->FieldText(u"i"); }), u"Field i Not found. Empty dataset");
}

}  // namespace
}  // namespace bv
