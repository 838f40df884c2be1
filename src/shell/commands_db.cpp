// The database commands: connectdb, closedb, tableexists, tablecount, executedb and querydb.
// Pages name a database by the number connectdb answered.
#include <sqlite3.h>

#include <filesystem>

#include "base/ascii_text.h"
#include "base/file_io.h"
#include "base/utf8.h"
#include "browser/bv_web.h"
#include "browser/file_text.h"
#include "data/db_manage.h"
#include "shell/command_context.h"
#include "shell/row_template.h"

namespace bv::shell::commands {

namespace fs = std::filesystem;

namespace {

// A value counts as numeric when it is a number, or text that AsInteger reads as something other
// than its default -1. So the text "-1" does not count, but the number -1 does.
bool IsNumeric(const PageValue& value) {
  return value.kind() == PageValue::Kind::kNumber ||
         (value.kind() == PageValue::Kind::kText && value.AsInteger(-1) != -1);
}

// The open connection argument 0 names, or nullptr.
std::shared_ptr<TBvDBConn> Database(const CommandContext& c) {
  // Connection numbers come from connectdb. With no first argument, or a non-numeric one, there is
  // no connection, and each command that uses this answers its empty default.
  if (c.argc() == 0 || !IsNumeric(c.args[0])) return nullptr;
  return TBvDBManage::Instance().Find(static_cast<int32_t>(c.args[0].AsInteger(-1)));
}

// An absolute path always counts as a script file, even if no such file exists; RunScriptFile then
// reads nothing and runs nothing. A relative name counts only when it is an existing regular file
// relative to the working directory. The error code keeps is_regular_file from throwing.
bool IsScriptFile(const UString& statement) {
  if (statement.empty()) return false;
  std::error_code error;
  const fs::path path(TextToUtf8(statement));
  return path.is_absolute() || fs::is_regular_file(path, error);
}

// Every non-empty statement runs, in order; a failing one stops the rest. A ";" ends a statement
// only where SQLite says the statement is complete, so one inside a quoted value does not.
void RunScriptFile(TBvDBConn& database, const UString& file) {
  std::string bytes;
  if (!ReadWholeFile(fs::path(TextToUtf8(file)), bytes)) return;
  const UString text = DecodeFileText(bytes).text;
  size_t start = 0;
  size_t from = 0;
  while (start < text.size()) {
    // `from` moves past semicolons that do not end a statement, while `start` stays at the
    // statement's beginning.
    size_t end = text.find(u';', from);
    // The last piece, which has no closing ';', runs as it is without the completeness check.
    if (end == UString::npos) end = text.size();
    const UString piece = TrimText(UStringView(text).substr(start, end - start));
    // For example, in "INSERT INTO t VALUES('a;b');" the first ';' gives "INSERT INTO t
    // VALUES('a;", which is not complete. The scan goes on, and the second ';' closes the whole
    // statement.
    if (end < text.size() && !sqlite3_complete(TextToUtf8(piece + u";").c_str())) {
      from = end + 1;
      continue;
    }
    if (!piece.empty()) database.Exec(piece);
    start = from = end + 1;
  }
}

UString QueryText(TBvDBConn& database, const UString& statement, const UString& rowTemplate) {
  UString out;
  // For each row, the template is filled with that row's column names and field texts. With an
  // empty template the statement still runs for its effects, and the answer is "".
  TBvDBManage::ForEachRow(database, statement, [&](const DSQLiteTable& row, int columns) {
    if (rowTemplate.empty()) return;
    std::vector<UString> names, values;
    for (int i = 0; i < columns; ++i) {
      names.push_back(row.ColumnName(i));
      values.push_back(row.FieldText(i));
    }
    out += FillRowTemplate(rowTemplate, names, values);
  });
  return out;
}

}  // namespace

void ConnectDb(CommandContext& c) {
  if (c.argc() == 0) return;
  TBvDBManage& registry = TBvDBManage::Instance();
  // A path that is already open answers its existing number, so the same file never gets two
  // connections through this command. A new connection's number, negative or not, goes to the page
  // unchanged.
  int32_t number = registry.FindByPath(c.Text(0));
  if (number < 0) number = registry.Connect(c.Text(0), false, 0);
  c.result = PageValue::Integer(number);
}

void CloseDb(CommandContext& c) {
  // Closing goes by the text of argument 0. With no argument the answer is false.
  c.result = PageValue::Boolean(c.argc() > 0 && TBvDBManage::Instance().Close(c.Text(0)));
}

void TableExists(CommandContext& c) {
  bool exists = false;
  // Exactly two arguments are needed: the connection number and the table name. Any exception from
  // the check answers false.
  if (c.argc() == 2) {
    if (auto database = Database(c)) {
      try {
        exists = database->TableExists(c.Text(1));
      } catch (...) {
      }
    }
  }
  c.result = PageValue::Boolean(exists);
}

// Without a condition every row counts.
void TableCount(CommandContext& c) {
  int64_t count = 0;
  auto database = Database(c);
  try {
    // The table must exist before its name goes into the SQL. A non-empty third argument is put
    // after WHERE as written. The count is read as text and parsed, with 0 when it cannot be read,
    // and any exception also answers 0.
    if (database && c.argc() >= 2 && database->TableExists(c.Text(1))) {
      UString sql = u"SELECT COUNT(*) AS C FROM " + c.Text(1);
      if (c.argc() >= 3 && !c.Text(2).empty()) sql += u" WHERE " + c.Text(2);
      auto table = database->Query(sql);
      if (table->Last()) count = PageValue::Text(table->FieldText(0)).AsInteger(0);
    }
  } catch (...) {
    count = 0;
  }
  c.result = PageValue::Integer(count);
}

void QueryDb(CommandContext& c) {
  // The result is set to "" first, so the early return answers empty text rather than undefined.
  c.result = PageValue::Text(UString());
  auto database = Database(c);
  if (!database || c.argc() < 2) return;
  const UString statement = c.Text(1);
  UString text;
  try {
    // A script file answers "" after it runs. A query answers the rows joined through the template
    // given in argument 2.
    if (IsScriptFile(statement)) {
      RunScriptFile(*database, statement);
    } else {
      text = QueryText(*database, statement, c.Text(2));
    }
  } catch (...) {
    text.clear();
  }
  c.result = PageValue::Text(text);
  // A non-empty fourth argument names a function of the calling page. That function also gets the
  // text, even when the text is empty after an exception.
  if (c.argc() >= 4 && !c.Text(3).empty()) c.sender.CallPageFunction(c.Text(3), {text});
}

}  // namespace bv::shell::commands
