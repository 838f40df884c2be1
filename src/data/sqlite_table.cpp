/*
 * Runs a query once and keeps its entire result. The constructor prepares the UTF-16 SQL, binds
 * text parameters, records upper-case names and declared types, reads every row into variant
 * cells, then types undeclared columns from the first row. The cursor methods move one row index
 * under the mutex. The field readers check that index and the column before turning a cell into
 * text; failures of the table itself raise ESQLiteError with code 0.
 */
#include "data/sqlite_table.h"

#include <sqlite3.h>

#include "data/sqlite_error.h"
#include "data/sqlite_statement.h"
#include "engine/convert.h"
#include "text/codepage.h"
#include "text/text_case.h"

namespace bv {

namespace {

// The length is in bytes, so 6 bytes give 3 UTF-16 units; a null pointer gives an empty string.
UString Utf16Column(const void* text, int bytes) {
  if (!text) return UString();
  return UString(static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / 2);
}

// Only exact names match after upper-casing: "integer" is an integer, but "INT" or "VARCHAR(10)"
// fall to text. A null declared type gives kNone.
ColumnType DeclaredType(const char16_t* declared) {
  if (!declared) return ColumnType::kNone;
  const UString type = UpperText(declared);
  if (type == u"INTEGER" || type == u"BOOLEAN") return ColumnType::kInteger;
  if (type == u"NUMERIC" || type == u"FLOAT" || type == u"DOUBLE" || type == u"REAL")
    return ColumnType::kFloat;
  if (type == u"BLOB") return ColumnType::kBlob;
  return ColumnType::kText;
}

// The index follows the order of the Cell variant; NULL, index 0, stays kNone.
ColumnType StorageType(const DSQLiteTable::Cell& cell) {
  switch (cell.index()) {
    case 1:
      return ColumnType::kInteger;
    case 2:
      return ColumnType::kFloat;
    case 3:
      return ColumnType::kText;
    case 4:
      return ColumnType::kBlob;
    default:
      return ColumnType::kNone;
  }
}

DSQLiteTable::Cell ReadCell(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(stmt, column);
      const int size = sqlite3_column_bytes(stmt, column);
      // A zero-length blob can come back as a null pointer, so its size is then taken as 0.
      return std::string(static_cast<const char*>(data), data ? static_cast<size_t>(size) : 0);
    }
    case SQLITE_NULL:
      return std::monostate();
    default: {
      const void* text = sqlite3_column_text16(stmt, column);
      return Utf16Column(text, sqlite3_column_bytes16(stmt, column));
    }
  }
}

[[noreturn]] void ThrowTableError(UString message) {
  throw ESQLiteError(std::move(message), 0);
}

}  // namespace

DSQLiteTable::DSQLiteTable(sqlite3* db, UStringView sql, const std::vector<UString>& values) {
  sqlite3_stmt* raw = nullptr;
  // The length is given in bytes and only the first statement is prepared; SQL that holds no
  // statement yields a null handle and a table with no columns or rows.
  if (sqlite3_prepare16_v2(db, sql.data(), static_cast<int>(sql.size() * 2), &raw, nullptr) !=
      SQLITE_OK) {
    ThrowStatementError(db, SqlStep::kPrepare, sql);
  }
  SqliteStatement stmt(raw);
  if (stmt) {
    // Parameters are numbered from 1; SQLITE_TRANSIENT makes SQLite copy each value.
    for (size_t i = 0; i < values.size(); ++i)
      sqlite3_bind_text16(raw, static_cast<int>(i) + 1, values[i].data(),
                          static_cast<int>(values[i].size() * 2), SQLITE_TRANSIENT);
    const int columns = sqlite3_column_count(raw);
    for (int i = 0; i < columns; ++i) {
      const void* name = sqlite3_column_name16(raw, i);
      names_.push_back(UpperText(name ? static_cast<const char16_t*>(name) : u""));
      types_.push_back(
          DeclaredType(static_cast<const char16_t*>(sqlite3_column_decltype16(raw, i))));
    }
    for (;;) {
      const int rc = sqlite3_step(raw);
      if (rc == SQLITE_DONE) break;
      // Any step result other than a row or the end throws, and stmt finalizes the statement as it
      // goes out of scope.
      if (rc != SQLITE_ROW) ThrowStatementError(db, SqlStep::kRetrieve, sql);
      std::vector<Cell> row;
      row.reserve(columns);
      for (int i = 0; i < columns; ++i)
        row.push_back(ReadCell(raw, i));
      rows_.push_back(std::move(row));
    }
    // A column whose first value is NULL stays at kNone; later rows never change a type.
    for (int i = 0; i < columns; ++i)
      if (types_[i] == ColumnType::kNone && !rows_.empty()) types_[i] = StorageType(rows_[0][i]);
  }
  handle_ = ScopedHandle(this);
}

int DSQLiteTable::ColumnIndex(UStringView name) const {
  const UString upper = UpperText(name);
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == upper) return static_cast<int>(i);
  return -1;
}

int DSQLiteTable::Row() const {
  std::lock_guard lock(mutex_);
  return row_;
}

bool DSQLiteTable::Eof() const {
  std::lock_guard lock(mutex_);
  return row_ >= RowCount();
}

bool DSQLiteTable::Bof() const {
  std::lock_guard lock(mutex_);
  return row_ == 0;
}

// With 2 rows, Next moves from 0 to 1 and from 1 to 2 (the end) and returns true both times; after
// that it returns false.
bool DSQLiteTable::Next() {
  std::lock_guard lock(mutex_);
  if (row_ >= RowCount()) return false;
  ++row_;
  return true;
}

bool DSQLiteTable::Prior() {
  std::lock_guard lock(mutex_);
  if (row_ <= 0) return false;
  --row_;
  return true;
}

bool DSQLiteTable::First() {
  std::lock_guard lock(mutex_);
  if (rows_.empty()) return false;
  row_ = 0;
  return true;
}

bool DSQLiteTable::Last() {
  std::lock_guard lock(mutex_);
  if (rows_.empty()) return false;
  row_ = RowCount() - 1;
  return true;
}

const std::vector<DSQLiteTable::Cell>& DSQLiteTable::CurrentRow() const {
  if (row_ >= RowCount()) ThrowTableError(u"Table is at End of File");
  return rows_[row_];
}

DSQLiteTable::Cell DSQLiteTable::FieldCell(int column) const {
  std::lock_guard lock(mutex_);
  // The row is checked before the column, so at the end every column reports the end of the file.
  const auto& row = CurrentRow();
  if (column < 0 || column >= ColumnCount())
    ThrowTableError(u"Field " + AsciiToText(std::to_string(column)) + u" Not found");
  return row[column];
}

UString DSQLiteTable::FieldText(int column) const {
  return CellText(FieldCell(column));
}

UString DSQLiteTable::FieldText(UStringView name) const {
  // An empty dataset is reported before the name lookup; FieldText(int) then takes the lock and
  // checks the row.
  if (rows_.empty()) ThrowTableError(u"Field " + UString(name) + u" Not found. Empty dataset");
  const int column = ColumnIndex(name);
  if (column < 0) ThrowTableError(u"Field not found in dataset: " + UString(name));
  return FieldText(column);
}

UString DSQLiteTable::CellText(const Cell& cell) {
  switch (cell.index()) {
    case 1:
      return script::FormatInt(std::get<int64_t>(cell));
    case 2:
      return script::FormatDouble(std::get<double>(cell));
    case 3:
      return std::get<UString>(cell);
    case 4:
      return AnsiToText(std::get<std::string>(cell));
    default:
      return UString();
  }
}

}  // namespace bv
