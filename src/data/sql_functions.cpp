/*
 * Binds the script's sql_* functions to the process-wide connection registry through a per-runner
 * SqlSession that remembers a current database and a current query. Each handler resolves its
 * handle argument through the session, where -1 means the current one, then calls the registry or
 * the connection. Failures become a default return value, a script error or the text of
 * sql_last_error. sql_connect and sql_query set the current handles that later calls with -1 use,
 * and sql_close and sql_close_query reset them. RegisterSqlFunctions creates the session,
 * registers kRows against it and closes the runner's connections when its run ends.
 */
#include "data/sql_functions.h"

#include <filesystem>

#include "data/db_manage.h"
#include "data/sql_session.h"
#include "data/sqlite_error.h"
#include "engine/convert.h"
#include "engine/function_rows.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "text/text_case.h"

namespace bv {

namespace {

using script::FunctionRow;

TBvDBManage& Registry() {
  return TBvDBManage::Instance();
}

// Accepts an optional leading minus and then one to eleven decimal digits, so the result always
// fits in int64 without overflow checks. For example, "-42" gives -42. An empty text, a lone "-",
// "12a" and a twelve-digit text are all rejected and leave `value` untouched.
bool ParseWhole(UStringView text, int64_t& value) {
  size_t i = (!text.empty() && text[0] == u'-') ? 1 : 0;
  if (i >= text.size() || text.size() - i > 11) return false;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = n * 10 + (text[i] - u'0');
  }
  value = text[0] == u'-' ? -n : n;
  return true;
}

// The whole number a handle-or-path argument holds, if it is one.
bool NumberArgument(const Value& v, int64_t& number) {
  // Integral script values are handle numbers directly; empty, null, object and array values never
  // are. Any other value is turned into text and counts only when that text is a whole number, so
  // "7" names handle 7 while "data.db" stays a path.
  if (v.IsIntegral()) {
    number = script::ToInt64(v);
    return true;
  }
  if (v.IsEmpty() || v.IsNull() || v.IsObject() || v.IsArray()) return false;
  return ParseWhole(script::ToText(v), number);
}

// Bytes of the UTF-8 form, counted no further than `limit`.
size_t Utf8Length(UStringView text, size_t limit) {
  // Each UTF-16 unit is sized on its own: a surrogate counts 2, so a surrogate pair adds up to the
  // 4 bytes of its UTF-8 form. For example, "é" (0xE9) counts 2. The loop stops once `limit` is
  // reached, so the result is at least `limit` exactly when the full text would be that long or
  // longer.
  size_t bytes = 0;
  for (char16_t c : text) {
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xE000) ? 2 : 3;
    if (bytes >= limit) break;
  }
  return bytes;
}

bool FileExists(UStringView path) {
  // Longer than any path the system opens: a statement, not a file (and no stat for it).
  constexpr size_t kPathMax = 4096;
  if (path.empty() || Utf8Length(path, kPathMax) >= kPathMax) return false;
  // The error_code overload makes is_regular_file report false instead of throwing when the path
  // cannot be examined; a text containing a carriage return is never treated as a file.
  std::error_code ec;
  return path.find(u'\r') == UStringView::npos &&
         std::filesystem::is_regular_file(TextToUtf8(path), ec);
}

// --- connections

Value SqlConnect(HostCall& call, SqlSession& session) {
  // ":memory:" in any letter case opens no connection: the script gets an empty value instead of a
  // handle.
  const UString path = ArgText(call, 0);
  if (AsciiLower(path) == u":memory:") {
    session.currentDb = 0;  // names no connection
    return Value();
  }
  session.currentDb = Registry().Connect(path, false, session.ownerKey);
  return Value(session.currentDb);
}

Value SqlClose(HostCall& call, SqlSession& session) {
  const Value& target = call.Arg(0);
  int64_t number = 0;
  // A whole-number argument is a handle, with -1 meaning the current database; the current
  // database is forgotten before the 0 check, so closing the ":memory:" marker also clears it. For
  // example, with currentDb 0 and argument -1, number becomes 0, currentDb becomes -1 and an empty
  // value returns.
  const bool isNumber = NumberArgument(target, number);
  if (isNumber && number == -1) number = session.currentDb;
  if (isNumber && number == session.currentDb) session.currentDb = -1;
  if (isNumber && number == 0) return Value();
  // Close takes text and decides itself whether it is a number, so a number is formatted back to
  // text; anything else goes as its text and is looked up as a path.
  return Value(Registry().Close(isNumber ? script::FormatInt(number) : script::ToText(target)));
}

Value SqlPath(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(0));
  // Empty text when the argument names no open database.
  return Value(db ? db->Path() : UString());
}

Value SqlExecute(HostCall& call, SqlSession& session) {
  // The database is the second argument. The first is either a statement text or, when it names an
  // existing regular file, the path of a file whose statements are run.
  auto db = session.Database(call.Arg(1));
  if (!db) return Value(false);
  const UString sql = ArgText(call, 0);
  try {
    const UString error = FileExists(sql) ? TBvDBManage::ExecFile(*db, sql) : db->ExecRetry(sql);
    // Tried and failed: the script can tell from sql_last_error.
    if (!error.empty()) SetLastError(call, error);
  } catch (const std::exception& e) {
    // Exceptions from either the file run or ExecRetry end up in sql_last_error as well, instead
    // of reaching the script.
    SetLastError(call, Utf8ToText(e.what()));
  }
  return Value(false);
}

Value SqlBegin(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(0));
  if (!db) return Value(false);
  try {
    db->BeginTransaction();
    return Value(true);
  } catch (const std::exception&) {
    return Value(false);
  }
}

Value SqlCommit(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(0));
  if (!db) return Value(false);
  try {
    db->Commit();
    return Value(true);
  } catch (const std::exception&) {
    return Value(false);
  }
}

Value SqlLastInsertId(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(0));
  // -1 when no database resolves; FromInt64 keeps the full 64-bit row id.
  return db ? Value::FromInt64(db->LastInsertRowId()) : Value(-1);
}

Value SqlLastChangedRow(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(0));
  return db ? Value::FromInt64(db->TotalChanges()) : Value(-1);
}

// --- queries

Value SqlQuery(HostCall& call, SqlSession& session) {
  const UString sql = ArgText(call, 0);
  const int32_t dbHandle = ArgInt(call, 1);
  // With an explicit database the result starts at 0, so a handle naming no connection gives 0. A
  // bad statement there becomes a script error, while other exceptions pass through. On the
  // current database every exception goes to sql_last_error and the result stays empty.
  Value result;
  if (dbHandle != -1) {
    // A database named by the script: a bad statement is the script's error.
    result = Value(0);
    try {
      if (auto table = Registry().OpenQuery(dbHandle, sql)) result = Value(table->Handle());
    } catch (const ESQLiteError& e) {
      script::ThrowError(e.Message());
    }
  } else if (session.currentDb == -1) {
    // Without a handle and without a current database, nothing runs: both the return and the
    // current query are -1.
    session.currentQuery = -1;
    return Value(-1);
  } else {
    try {
      auto table = Registry().OpenQuery(session.currentDb, sql);
      result = Value(table ? table->Handle() : 0);
    } catch (const std::exception& e) {
      const auto* sqlError = dynamic_cast<const ESQLiteError*>(&e);
      SetLastError(call, sqlError ? sqlError->Message() : Utf8ToText(e.what()));
    }
  }
  // An empty result, from a caught failure on the current database, becomes current query 0;
  // otherwise the returned number, 0 included, becomes the current query.
  session.currentQuery = result.IsEmpty() ? 0 : script::ToInt32(result);
  return result;
}

Value SqlCloseQuery(HostCall& call, SqlSession& session) {
  int32_t handle = ArgInt(call, 0);
  // The current query is cleared even when the handle names a different query. The owner key
  // limits the close to results of this runner's connections.
  if (handle == -1) handle = session.currentQuery;
  session.currentQuery = -1;
  return Value(Registry().CloseQuery(handle, session.ownerKey));
}

Value SqlRowCount(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->Row() : 0);
}

Value SqlCountResult(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  // Reads the first column of the current row; no query, a cursor past the end or a result without
  // columns gives 0.
  if (!q || q->Eof() || q->ColumnCount() == 0) return Value(0);
  try {
    const DSQLiteTable::Cell cell = q->FieldCell(0);
    int64_t n = 0;
    // An integer cell is taken as it is and a text cell only when ParseWhole accepts it; any other
    // cell kind gives 0.
    if (const auto* i = std::get_if<int64_t>(&cell)) {
      n = *i;
    } else if (const auto* text = std::get_if<UString>(&cell); !text || !ParseWhole(*text, n)) {
      return Value(0);
    }
    // Values inside the 32-bit range return as a plain integer and larger ones as 64-bit. For
    // example, 3000000000 comes back through FromInt64.
    return n >= INT32_MIN && n <= INT32_MAX ? Value(static_cast<int32_t>(n)) : Value::FromInt64(n);
  } catch (const std::exception&) {
    return Value(0);
  }
}

Value SqlField(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 1));
  if (!q) return Value(UString());
  try {
    const Value& field = call.Arg(0);
    // An integer argument selects the column by index, anything else by name from its text; a
    // column that cannot be read gives empty text.
    return Value(field.IsInt() ? q->FieldText(script::ToInt32(field))
                               : q->FieldText(script::ToText(field)));
  } catch (const std::exception&) {
    return Value(UString());
  }
}

Value SqlColCount(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->ColumnCount() : 0);
}

Value SqlColName(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 1));
  const int32_t column = ArgInt(call, 0);
  // Out-of-range indexes are rejected here, so ColumnName only ever sees 0 to ColumnCount-1.
  if (!q || column < 0 || column >= q->ColumnCount()) return Value(UString());
  return Value(q->ColumnName(column));
}

Value SqlEof(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  // Without a query the cursor counts as both past the end and at the start, so a script loop on
  // sql_eof ends at once.
  return Value(q ? q->Eof() : true);
}

Value SqlBof(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->Bof() : true);
}

Value SqlPrior(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->Prior() : false);
}

Value SqlNext(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->Next() : false);
}

Value SqlFirst(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->First() : false);
}

Value SqlLast(HostCall& call, SqlSession& session) {
  auto q = session.Query(ArgInt(call, 0));
  return Value(q ? q->Last() : false);
}

// Each row pairs the declaration the script sees with its handler and help text. All seven
// sql_get_fields rows share SqlGetFields, which finds its array count from the number of
// arguments.
constexpr FunctionRow<SqlSession> kRows[] = {
    {u"function sql_connect(dbpath:string):integer;", SqlConnect,
     "Opens an SQLite database file as the current database; its handle, -1 when it cannot."},
    {u"function sql_close(dbpathorhandle:variant=-1);", SqlClose,
     "Closes a database by handle or path (the current one by default); true when one was closed."},
    {u"function sql_path(dbpathorhandle:variant=-1);", SqlPath,
     "The file path of a database, or empty."},
    {u"function sql_execute(sql:string;queryhandle:variant=-1);", SqlExecute,
     "Runs SQL statements (or the statements of a file whose path is given) on a database; "
     "failures go to `sql_last_error`."},
    {u"function sql_get(queryHandle:integer=-1):array of Tinfo;", SqlGet,
     "Every row of a query, from the first, as an array of `TInfo` dictionaries."},
    {u"function sql_get_fields7(var arr1,arr2,arr3,arr4,arr5,arr6,arr7:array of "
     u"string;queryHandle:integer=-1):integer",
     SqlGetFields,
     "Appends the first seven columns of the query's remaining rows to the seven arrays; the "
     "number of rows."},
    {u"function sql_get_fields6(var arr1,arr2,arr3,arr4,arr5,arr6:array of "
     u"string;queryHandle:integer=-1):integer",
     SqlGetFields, "The same with six columns."},
    {u"function sql_get_fields5(var arr1,arr2,arr3,arr4,arr5:array of "
     u"string;queryHandle:integer=-1):integer",
     SqlGetFields, "The same with five columns."},
    {u"function sql_get_fields4(var arr1,arr2,arr3,arr4:array of "
     u"string;queryHandle:integer=-1):integer",
     SqlGetFields, "The same with four columns."},
    {u"function sql_get_fields3(var arr1,arr2,arr3:array of string;queryHandle:integer=-1):integer",
     SqlGetFields, "The same with three columns."},
    {u"function sql_get_fields2(var arr1,arr2:array of string;queryHandle:integer=-1):integer",
     SqlGetFields, "The same with two columns."},
    {u"function sql_get_fields1(var arr1:array of string;queryHandle:integer=-1):integer",
     SqlGetFields, "The same with one column."},
    {u"function sql_query(sql:string;dbhandle:integer=-1):Integer;", SqlQuery,
     "Runs a SELECT on a database and makes the result the current query; its handle."},
    {u"function sql_close_query(queryhandle:integer=-1):boolean;", SqlCloseQuery,
     "Closes a query (the current one by default)."},
    {u"function sql_rowcount(queryhandle:integer=-1):Integer;", SqlRowCount,
     "The index of the query cursor's row (0 = first)."},
    {u"function sql_countresult(queryhandle:integer=-1):Integer;", SqlCountResult,
     "The integer in the first column of the query's current row (for `SELECT COUNT(*)`), else 0."},
    {u"function sql_field(field:variant;queryhandle:integer=-1):string;", SqlField,
     "The text of a column of the query's current row, by index or name."},
    {u"function sql_colcount(queryhandle:integer=-1):Integer;", SqlColCount,
     "The number of columns of a query."},
    {u"function sql_colname(colindex:integer;queryhandle:integer=-1):string;", SqlColName,
     "The name of a query's column by index."},
    {u"function sql_eof(queryhandle:integer=-1):variant;", SqlEof,
     "True when the query cursor is past the last row."},
    {u"function sql_bof(queryhandle:integer=-1):variant;", SqlBof,
     "True when the query cursor is at the first row."},
    {u"function sql_prior(queryhandle:integer=-1):boolean;", SqlPrior,
     "Moves the query cursor one row back."},
    {u"function sql_next(queryhandle:integer=-1):boolean;", SqlNext,
     "Moves the query cursor one row forward."},
    {u"function sql_first(queryhandle:integer=-1):boolean;", SqlFirst,
     "Moves the query cursor to the first row."},
    {u"function sql_last(queryhandle:integer=-1):boolean;", SqlLast,
     "Moves the query cursor to the last row."},
    {u"function sql_tableexists(table:string;queryhandle:integer=-1):boolean;", SqlTableExists,
     "True when the database has a table of that name."},
    {u"function sql_colexists(table:string;col:string;queryhandle:integer=-1):boolean;",
     SqlColExists, "True when the table has a column of that name."},
    {u"function sql_gettablecreate(table:string;queryhandle:integer=-1):string;", SqlGetTableCreate,
     "The CREATE statement of a table."},
    {u"function sql_coltype(table:string;col:string;queryhandle:integer=-1):string;", SqlColType,
     "The declared type of a table's column."},
    {u"function sql_tablecount(table:string;sqlwhere:String='';queryhandle:integer=-1):boolean;",
     SqlTableCount,
     "The number of the table's rows that satisfy the WHERE condition `sqlwhere` (all by "
     "default)."},
    {u"function sql_tabletruncate(table:string;dbhandle:integer=-1):boolean", SqlTableTruncate,
     "Deletes every row of the table and resets its AUTOINCREMENT counter."},
    {u"function sql_fetch(queryhandle:integer=-1):TInfo;", SqlFetch,
     "The query's current row as a `TInfo` dictionary of column names and values."},
    {u"function sql_update(table:string;Fields:Tinfo;Wheresql:String='1';dbhandle:integer=-1):"
     u"variant;",
     SqlUpdate,
     "Updates the rows that satisfy `Wheresql` with the dictionary's fields (values bound as "
     "parameters); the database's total changes."},
    {u"function sql_insert(table:string;Fields:Tinfo;returnid:boolean=false;dbhandle:integer=-1):"
     u"variant;",
     SqlInsert,
     "Inserts a row from the dictionary's fields; with `returnid` the new row's id, else 0."},
    {u"function sql_replace(table:string;Fields:Tinfo;dbhandle:integer=-1):integer;", SqlReplace,
     "Inserts or replaces a row from the dictionary's fields (the text null stands for NULL)."},
    {u"function sql_last_insert_id(dbhandle:integer=-1):Integer;", SqlLastInsertId,
     "The id of the last row inserted in the database."},
    {u"function sql_last_changed_row(dbhandle:integer=-1):Integer;", SqlLastChangedRow,
     "The number of rows changed in the database since it was opened."},
    {u"function sql_begin(dbpathorhandle:variant=-1):boolean;", SqlBegin,
     "Starts a transaction; true when it did."},
    {u"function sql_commit(dbpathorhandle:variant=-1):boolean;", SqlCommit,
     "Commits the transaction; true when it did."},
};

}  // namespace

// Exposes kRows under an external name without copying it; the span's length is fixed by the
// array.
const std::span<const script::FunctionRow<SqlSession>> kSqlFunctions = kRows;

std::shared_ptr<TBvDBConn> SqlSession::Database(const Value& handleOrPath) const {
  int64_t number = 0;
  // A numeric argument is range-checked before narrowing; -1 falls back to the current database,
  // and when there is none nothing is looked up. Any non-numeric argument is matched by path
  // through FindByPath.
  if (NumberArgument(handleOrPath, number)) {
    if (number == -1) number = currentDb;
    if (number == -1 || number < INT32_MIN || number > INT32_MAX) return nullptr;
    return Registry().Find(static_cast<int32_t>(number));
  }
  return Registry().Find(Registry().FindByPath(script::ToText(handleOrPath)));
}

std::shared_ptr<DSQLiteTable> SqlSession::Query(int32_t handle) const {
  // Result handles are looked up across all connections, not only those of this runner.
  if (handle == -1) handle = currentQuery;
  if (handle == -1) return nullptr;
  return Registry().FindQuery(handle);
}

void SetLastError(const HostCall& call, const UString& message) {
  // The message replaces whatever text the calling script's sql_last_error held.
  call.script.SetVariable(u"sql_last_error", Value(message));
}

UString QuoteIdentifier(UStringView name) {
  // Grave accents: unlike double quotes, SQLite never reads them as a string literal when no
  // column has the name.
  return u"`" + StringReplaceAll(name, u"`", u"``") + u"`";
}

void RegisterSqlFunctions(TDoScript& runner, script::Interpreter& script) {
  // The runner's id becomes the owner key, which marks every connection opened through this
  // session. The lambda holds its own shared_ptr to the session.
  auto session = std::make_shared<SqlSession>(SqlSession{runner, runner.Id()});
  // The session lives as long as the runner; its connections close when the run ends.
  runner.AddEndAction([session] { Registry().CloseOwnedBy(session->ownerKey); });
  // The variable is declared empty before any function can set it.
  script.AddVariable(u"sql_last_error", u"String", Value(UString()));
  script.AddFunctions(kSqlFunctions, *session);
}

}  // namespace bv
