// sql_tableexists, sql_colexists, sql_gettablecreate, sql_coltype, sql_tablecount and
// sql_tabletruncate. Names given by scripts are bound or quoted, never spliced into statements.
#include "base/ascii_text.h"
#include "data/db_manage.h"
#include "data/sql_session.h"
#include "script/call_args.h"
#include "text/pattern.h"
#include "text/regex_ops.h"
#include "text/replace_content.h"
#include "text/text_case.h"

namespace bv {

namespace {

// Looks up the stored CREATE statement by binding the lower-cased name, so the match ignores ASCII
// case and the name never becomes SQL text; no matching row gives an empty string, otherwise the
// first field of the first row is returned.
UString CreateStatement(TBvDBConn& db, UStringView table) {
  auto result =
      db.QueryBound(u"select sql from sqlite_master where type = 'table' and lower(name) = ?",
                    {AsciiLower(table)});
  if (result->RowCount() == 0 || result->ColumnCount() == 0) return UString();
  return result->FieldText(0);
}

}  // namespace

Value SqlTableExists(HostCall& call, SqlSession& session) {
  // An unknown database argument gives false before any SQL runs; the other functions here return
  // their own empty result the same way.
  auto db = session.Database(call.Arg(1));
  if (!db) return Value(false);
  try {
    return Value(db->TableExists(ArgText(call, 0)));
  } catch (const std::exception&) {
    return Value(false);
  }
}

Value SqlGetTableCreate(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(1));
  if (!db) return Value(UString());
  try {
    return Value(CreateStatement(*db, ArgText(call, 0)));
  } catch (const std::exception&) {
    return Value(UString());
  }
}

Value SqlColExists(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(2));
  const UString columns = ArgText(call, 1);
  if (!db || columns.empty()) return Value(false);
  try {
    // An empty statement means there is no such table, so every column counts as missing.
    UString create = CreateStatement(*db, ArgText(call, 0));
    if (create.empty()) return Value(false);
    // "create table t(a text, b)" becomes ",a text,b)": each typed column follows a comma and
    // is followed by a space.
    create = TrimText(AsciiLower(create));
    create = StringReplaceAll(create, u"[", u"");
    create = StringReplaceAll(create, u"]", u"");
    create = StringReplaceAll(create, u"`", u"");
    create = replacecontent(create, u"Create[*](", u",");
    create = regreplace(create, u",\\s+", u",");
    create = StringReplaceAll(create, u"\r", u" ");
    create = StringReplaceAll(create, u"\n", u" ");
    size_t start = 0;
    // Splits the comma list; the <= test lets the name after the last comma be read, and empty
    // pieces such as the middle of "a,,b" are skipped. For "a" against ",a text,b)" the search is
    // for ",a " and it is found.
    while (start <= columns.size()) {
      size_t end = columns.find(u',', start);
      if (end == UString::npos) end = columns.size();
      const UString name = columns.substr(start, end - start);
      // The first name not found ends the check with false; true needs every name to be found.
      if (!name.empty() && PosText(u"," + name + u" ", create) == 0) return Value(false);
      start = end + 1;
    }
    return Value(true);
  } catch (const std::exception&) {
    return Value(false);
  }
}

Value SqlColType(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(2));
  if (!db) return Value(UString());
  try {
    // Both names pass through QuoteIdentifier. The query reads the whole column, and the type
    // comes from the declared type or, when there is none, from the first row's value.
    auto result = db->Query(u"select " + QuoteIdentifier(ArgText(call, 1)) + u" from " +
                            QuoteIdentifier(ArgText(call, 0)));
    if (result->ColumnCount() == 0) return Value(UString());
    switch (result->Type(0)) {
      case ColumnType::kInteger:
      case ColumnType::kFloat:
        return Value(u"integer");
      case ColumnType::kText:
        return Value(u"string");
      case ColumnType::kBlob:
        return Value(u"blob");
      default:
        return Value(UString());
    }
  } catch (const std::exception&) {
    return Value(UString());
  }
}

Value SqlTableCount(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(2));
  if (!db) return Value(0);
  try {
    const UString table = ArgText(call, 0);
    // A missing table counts as 0 before any count is run.
    if (!db->TableExists(table)) return Value(0);
    UString where = ArgText(call, 1);
    // An empty condition becomes "1", which is true for every row.
    if (where.empty()) where = u"1";
    int64_t count = 0;
    // The condition is the script's own SQL and runs as written.
    TBvDBManage::ForEachRow(
        *db, u"SELECT COUNT(*) AS C FROM " + QuoteIdentifier(table) + u" WHERE " + where,
        [&](const DSQLiteTable& row, int) {
          const auto cell = row.FieldCell(0);
          if (const auto* n = std::get_if<int64_t>(&cell)) count = *n;
        });
    // Counts that fit in 32 bits stay 32-bit values; 3000000000 is above 2147483647, so it goes
    // through FromInt64.
    return count >= INT32_MIN && count <= INT32_MAX ? Value(static_cast<int32_t>(count))
                                                    : Value::FromInt64(count);
  } catch (const std::exception&) {
    return Value(0);
  }
}

Value SqlTableTruncate(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(1));
  if (!db) return Value(false);
  const UString table = ArgText(call, 0);
  // Deletes every row; the next statement sets the table's sqlite_sequence counter to 0, so new
  // AUTOINCREMENT ids start again from 1.
  db->ExecRetry(u"DELETE FROM " + QuoteIdentifier(table) + u";");
  // Tables without AUTOINCREMENT have no sequence to reset: that error is expected.
  db->ExecBound(u"update sqlite_sequence set seq=0 where name=?", {table});
  return Value(false);
}

}  // namespace bv
