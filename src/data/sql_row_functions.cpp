// Rows in and out as TInfo objects: sql_fetch, sql_get, sql_get_fields1..7, sql_update,
// sql_insert and sql_replace. Values are bound as parameters, names quoted as identifiers.
#include "data/db_manage.h"
#include "data/sql_row_objects.h"
#include "data/sql_session.h"
#include "engine/convert.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "text/hash_tables.h"

namespace bv {

namespace {

// Fills `fields` from the current row: an empty value does not replace a non-empty one stored
// under the same name (result columns of equal name).
void FillRow(const DSQLiteTable& table, TStringHash& fields) {
  // Reads the current row only; the Eof check inside the loop leaves the fields unfilled when the
  // cursor is past the last row.
  for (int i = 0; i < table.ColumnCount(); ++i) {
    if (table.Eof()) return;
    const UString value = table.FieldText(i);
    const UString& key = table.ColumnName(i);
    // For result columns of equal name, a later empty value keeps the earlier text. For example,
    // columns name='x' and name='' store 'x'.
    if (value.empty() && !fields.Items(key).empty()) continue;
    fields.SetItem(key, value);
  }
}

std::vector<Value> ArrayElements(const Value& v) {
  // A non-array argument counts as no elements, so its column starts empty.
  if (!v.IsArray()) return {};
  return v.Items();
}

// INSERT INTO / REPLACE INTO "table"("a","b")VALUES(?,?);
UString InsertStatement(const char16_t* verb, UStringView table,
                        const std::vector<std::pair<UString, UString>>& fields) {
  // For example, verb "INSERT INTO ", table t and fields a, b give INSERT INTO
  // `t`(`a`,`b`)VALUES(?,?); with one placeholder per field in field order.
  UString sql = verb + QuoteIdentifier(table) + u"(";
  UString marks;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) {
      sql += u",";
      marks += u",";
    }
    sql += QuoteIdentifier(fields[i].first);
    marks += u"?";
  }
  return sql + u")VALUES(" + marks + u");";
}

}  // namespace

Value SqlFetch(HostCall& call, SqlSession& session) {
  // The TInfo is made first, so the script gets an empty object when no query resolves or reading
  // fails.
  RowObject row = NewRowObject(call, session.runner);
  if (auto q = session.Query(ArgInt(call, 0))) {
    try {
      FillRow(*q, *row.fields);
    } catch (const std::exception&) {
    }
  }
  return row.value;
}

Value SqlGet(HostCall& call, SqlSession& session) {
  std::vector<Value> rows;
  auto q = session.Query(ArgInt(call, 0));
  if (!q) return Value::FromArray(std::move(rows));
  // Rewinds before collecting, so every row is returned whatever the cursor position was. A read
  // failure stops the loop and the rows gathered so far are returned.
  q->First();
  try {
    while (!q->Eof()) {
      RowObject row = NewRowObject(call, session.runner);
      FillRow(*q, *row.fields);
      rows.push_back(row.value);
      q->Next();
    }
  } catch (const std::exception&) {
  }
  return Value::FromArray(std::move(rows));
}

Value SqlGetFields(HostCall& call, SqlSession& session) {
  // The last argument is the query handle and every earlier one is an array. For example,
  // sql_get_fields3 has four arguments, so there are three arrays and the handle is at index 3.
  const size_t arrays = call.count - 1;
  auto q = session.Query(ArgInt(call, arrays));
  if (!q) return Value();
  std::vector<std::vector<Value>> columns(arrays);
  for (size_t k = 0; k < arrays; ++k) {
    columns[k] = ArrayElements(call.Arg(k));
    // One empty element is an empty array that a script wrote as [''].
    if (columns[k].size() == 1 && script::ToText(columns[k][0]).empty()) columns[k].clear();
  }
  int32_t count = 0;
  try {
    // Starts at the current row without rewinding; a column index beyond the result's columns is
    // appended as empty text.
    while (!q->Eof()) {
      for (size_t k = 0; k < arrays; ++k) {
        const int column = static_cast<int>(k);
        columns[k].emplace_back(column < q->ColumnCount() ? q->FieldText(column) : UString());
      }
      ++count;
      q->Next();
    }
  } catch (const std::exception&) {
  }
  // The arrays are written back even after a read failure, holding the rows appended before it.
  for (size_t k = 0; k < arrays; ++k)
    call.Arg(k) = Value::FromArray(std::move(columns[k]));
  return Value(count);
}

Value SqlUpdate(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(3));
  const auto fields = RowFields(call.Arg(1));
  // The database is the fourth argument; without it or without any field, no statement is built.
  if (!db || fields.empty()) return Value(0);
  UString set;
  std::vector<std::optional<UString>> values;
  for (const auto& [name, value] : fields) {
    if (!set.empty()) set += u",";
    set += QuoteIdentifier(name) + u"=?";
    // Values are kept in the same order as the placeholders in SET, which is the order ExecBound
    // binds them.
    values.emplace_back(value);
  }
  // The condition is the script's own SQL.
  const UString sql = u"UPDATE " + QuoteIdentifier(ArgText(call, 0)) + u" SET " + set + u" WHERE " +
                      ArgText(call, 2);
  const UString error = db->ExecBound(sql, values);
  if (!error.empty()) SetLastError(call, error);
  // The connection's total change count is returned even when the statement failed.
  return Value::FromInt64(db->TotalChanges());
}

Value SqlInsert(HostCall& call, SqlSession& session) {
  auto db = session.Database(call.Arg(3));
  const auto fields = RowFields(call.Arg(1));
  if (!db || fields.empty()) return Value(0);
  std::vector<std::optional<UString>> values;
  for (const auto& field : fields)
    values.emplace_back(field.second);
  int64_t rowId = 0;
  const UString error =
      db->ExecBound(InsertStatement(u"INSERT INTO ", ArgText(call, 0), fields), values, &rowId);
  if (!error.empty()) {
    SetLastError(call, error);
    return Value(0);
  }
  // The new row id is returned only when the third argument is true; otherwise the result is 0.
  return ArgBool(call, 2) ? Value::FromInt64(rowId) : Value(0);
}

Value SqlReplace(HostCall& call, SqlSession& session) {
  // Here the database is the third argument, since sql_replace has no returnid parameter.
  auto db = session.Database(call.Arg(2));
  const auto fields = RowFields(call.Arg(1));
  if (!db || fields.empty()) return Value(0);
  std::vector<std::optional<UString>> values;
  for (const auto& field : fields) {
    // The text null stands for SQL NULL here.
    if (field.second == u"null") {
      values.emplace_back(std::nullopt);
    } else {
      values.emplace_back(field.second);
    }
  }
  const UString error =
      db->ExecBound(InsertStatement(u"REPLACE INTO ", ArgText(call, 0), fields), values);
  if (!error.empty()) SetLastError(call, error);
  return Value(0);
}

}  // namespace bv
