// DSQLiteTable: the whole result of a query, fetched at once, with a cursor over its rows.
// Column names are upper case; field values read as text.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "base/ustring.h"
#include "text/handle_table.h"

struct sqlite3;

namespace bv {

enum class ColumnType { kNone, kInteger, kFloat, kText, kBlob };

class DSQLiteTable {
 public:
  // SQL NULL, integer, floating value, text, blob.
  using Cell = std::variant<std::monostate, int64_t, double, UString, std::string>;

  // Runs the first statement of `sql` to its end, its "?" parameters bound to `values` as
  // text; throws ESQLiteError.
  DSQLiteTable(sqlite3* db, UStringView sql, const std::vector<UString>& values = {});
  DSQLiteTable(const DSQLiteTable&) = delete;
  DSQLiteTable& operator=(const DSQLiteTable&) = delete;

  // The table's identity number (its query handle).
  int32_t Handle() const { return handle_.id(); }

  int ColumnCount() const { return static_cast<int>(names_.size()); }
  const UString& ColumnName(int column) const { return names_.at(column); }
  // INTEGER and BOOLEAN declared types are integers; NUMERIC, FLOAT, DOUBLE and REAL floating;
  // BLOB blob; any other declared type text; no declared type: the first row's value.
  ColumnType Type(int column) const { return types_.at(column); }
  // The column of that name (compared upper case), or -1.
  int ColumnIndex(UStringView name) const;

  // The cursor: the current row's index (0 = first), the end past the last row.
  int Row() const;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  bool Eof() const;
  bool Bof() const;
  bool Next();   // false at the end; true when it moved (also onto the end)
  bool Prior();  // false on the first row
  bool First();  // false without rows
  bool Last();

  // The current row's value of a column as text (integers in decimal, NULL as ""). Throws
  // ESQLiteError at the end of the rows, for an unknown column name, or for a column past the
  // last.
  UString FieldText(int column) const;
  UString FieldText(UStringView name) const;
  // The current row's cell; throws as FieldText.
  Cell FieldCell(int column) const;

  static UString CellText(const Cell& cell);

 private:
  const std::vector<Cell>& CurrentRow() const;  // the caller holds mutex_

  std::vector<UString> names_;
  std::vector<ColumnType> types_;
  std::vector<std::vector<Cell>> rows_;
  mutable std::mutex mutex_;  // the cursor, moved by script threads and pages
  int row_ = 0;
  ScopedHandle handle_;
};

}  // namespace bv
